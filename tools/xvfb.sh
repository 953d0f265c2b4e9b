# shellcheck shell=sh
# The one way tests and benchmarks start an X server: sourced, it gives
#   xvfb_start [WIDTHxHEIGHT [Xvfb options...]]
#                a private Xvfb (1280 by 800 unless given, 24-bit, no TCP,
#                open to every local user so a test can run the game as
#                another user) on a display the server picks itself
#                (-displayfd), so runs side by side never meet on one display
#                number; exports DISPLAY.
#   xvfb_stop    stops it; safe to call twice or before a start.
#   xvfb_describe
#                one line for a failure's evidence: the server's process and
#                state, and which processes hold the display's sockets.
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
  xvfb_number=$(cat "$xvfb_display_file")
  DISPLAY=":$xvfb_number"
  export DISPLAY
  rm -f "$xvfb_display_file"
  # Clients reach a display through its abstract socket first: the display
  # is ours only if our server holds it (where ss can tell).
  if ! xvfb_holds_display "$xvfb_number"; then
    echo "Xvfb: display $DISPLAY is not held by our server ($(xvfb_describe)); trying again" >&2
    xvfb_stop
    xvfb_start_tries=$((${xvfb_start_tries:-0} + 1))
    [ "$xvfb_start_tries" -le 3 ] || { xvfb_start_tries=0; echo "Xvfb did not start"; return 1; }
    xvfb_start "$xvfb_size" "$@"
    return
  fi
  xvfb_start_tries=0
}

# The processes listening on display $1's sockets, as "pid=N" words.
xvfb_display_holders() {
  command -v ss >/dev/null || return 0
  ss -xlpn 2>/dev/null | grep -F "/tmp/.X11-unix/X$1 " | grep -o 'pid=[0-9]*' | sort -u | tr '\n' ' '
}

# False only when ss names another process as the one listening on display
# $1's abstract socket; where ss cannot tell (not there, no process names
# shown), the display is taken as ours.
xvfb_holds_display() {
  command -v ss >/dev/null || return 0
  xvfb_holders=$(ss -xlpn 2>/dev/null | grep -F "@/tmp/.X11-unix/X$1 " | grep -o 'pid=[0-9]*,' || true)
  [ -z "$xvfb_holders" ] && return 0
  echo "$xvfb_holders" | grep -q "^pid=$XVFB_PID,\$"
}

xvfb_describe() {
  xvfb_state=gone
  [ -n "$XVFB_PID" ] && [ -r "/proc/$XVFB_PID/stat" ] && xvfb_state=$(awk '{ print $3 }' "/proc/$XVFB_PID/stat")
  echo "Xvfb pid ${XVFB_PID:-none} (state $xvfb_state) on ${DISPLAY:-no display}; its sockets held by: $(xvfb_display_holders "${DISPLAY#:}")"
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
