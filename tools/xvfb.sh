# shellcheck shell=sh
# The one way tests and benchmarks start an X server: sourced, it gives
#   xvfb_start [WIDTHxHEIGHT [Xvfb options...]]
#                a private Xvfb (1280 by 800 unless given, 24-bit, no TCP,
#                open to every local user so a test can run the game as
#                another user) on a display the server picks itself
#                (-displayfd), so runs side by side never meet on one display
#                number; exports DISPLAY.
#   xvfb_stop    stops it; safe to call twice or before a start.
# Whoever sources it makes sure xvfb_stop runs however the script ends: a
# script with no cleanup of its own writes
#   trap xvfb_stop EXIT; trap 'exit 130' INT; trap 'exit 143' TERM
# and one with a cleanup function calls xvfb_stop from it.
XVFB_PID=""

xvfb_start() {
  command -v Xvfb >/dev/null || { echo "Xvfb is missing (Debian package xvfb)"; return 1; }
  xvfb_size=${1:-1280x800}
  [ $# -gt 0 ] && shift
  xvfb_display_file=$(mktemp) || return 1
  Xvfb -displayfd 3 -screen 0 "${xvfb_size}x24" -nolisten tcp -ac "$@" 3>"$xvfb_display_file" 2>/dev/null &
  XVFB_PID=$!
  xvfb_tries=0
  while [ ! -s "$xvfb_display_file" ]; do
    xvfb_tries=$((xvfb_tries + 1))
    if [ $xvfb_tries -gt 100 ] || ! kill -0 "$XVFB_PID" 2>/dev/null; then
      rm -f "$xvfb_display_file"
      xvfb_stop
      echo "Xvfb did not start"
      return 1
    fi
    sleep 0.1
  done
  DISPLAY=":$(cat "$xvfb_display_file")"
  export DISPLAY
  rm -f "$xvfb_display_file"
}

xvfb_stop() {
  if [ -n "$XVFB_PID" ]; then
    # A test may have stopped the server (SIGSTOP) and failed before it ran
    # it again: a stopped server would hold the TERM, and the wait, for ever.
    kill -CONT "$XVFB_PID" 2>/dev/null || true
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  fi
  XVFB_PID=""
}
