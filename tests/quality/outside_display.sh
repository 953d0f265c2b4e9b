#!/bin/bash
# The display and the single copy, attacked from outside, each against the
# real program.
#   outside_display.sh GAME_PROGRAM XWD_PIXEL CASE
#   closed-display    DISPLAY names a server that refuses the connection: the
#                     game refuses to start (status -1, one line on stderr) and
#                     holds no lock afterwards
#   two-copies        copies that share a ranking file, started with other,
#                     missing or read-only runtime folders, or from another
#                     folder whose ranking folder is a link to the first's:
#                     every later one is refused with status -1
#   window-destroyed  another X client destroys the game's window: status 3,
#                     one line on stderr, the ranking whole
#   client-killed     the X server drops the game's connection (xkill): status 3
#   server-killed     the X server dies under the game: status 3
# Status 77 (skipped) where the case cannot be set up here, with the reason.
set -u
GAME=$(realpath "$1")
XWD_PIXEL=$(realpath "$2")
X_DESTROY_WINDOW=$(dirname "$XWD_PIXEL")/x_destroy_window  # built beside xwd_pixel
case_name=$3
# shellcheck source=tests/quality/game_driver.sh
source "$(dirname "$0")/game_driver.sh"

EXIT_DISPLAY_LOST=3

expect_ranking_whole() {
  cmp -s "$WORK/prepared-ranking.txt" "$WORK/ranking/ranking.txt" || fail "$case_name: the ranking file changed"
  [ -e "$WORK/ranking/ranking.txt.new" ] && fail "$case_name: a half-written ranking.txt.new was left behind"
}

# start_copy NAME [env assignments...]: one more copy of the game on the dummy
# video driver (chosen explicitly), from $WORK, its output in $WORK/NAME.log.
# Waits for it to end or to run for 3 s; sets COPY_STATUS ("running" if it runs).
start_copy() {
  local name=$1
  shift
  (cd "${COPY_DIR:-$WORK}" && exec env SDL_VIDEODRIVER=dummy SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy \
     ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$@" "$GAME") >"$WORK/$name.log" 2>&1 &
  local pid=$! waited=0
  while kill -0 "$pid" 2>/dev/null && [ $waited -lt 30 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    COPY_STATUS=running
  else
    wait "$pid"
    COPY_STATUS=$?
  fi
}

make_game_folder
# A returning player's settings file, so that the game's only line on stderr
# is the one about the failure.
mkdir -p "$WORK/config/varnholt"
printf '[window]\nfullscreen = 0\n' >"$WORK/config/varnholt/settings.ini"
chmod -R a+rwX "$WORK/config"
case $case_name in
closed-display)
  # A display number nobody serves: no socket, so every connection is refused.
  number=$((RANDOM % 400 + 600))
  while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
  for attempt in first again; do
    (cd "$WORK" && exec env -u SDL_VIDEODRIVER DISPLAY=":$number" XDG_RUNTIME_DIR="$WORK/run" SDL_AUDIODRIVER=dummy \
       ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$GAME") >"$WORK/game.log" 2>&1 &
    GAME_PID=$!
    wait_game_exit 20
    [ "$GAME_STATUS" = 255 ] || fail "closed-display ($attempt start): status $GAME_STATUS, not 255 (-1)"
    expect_one_line
    grep -q 'another copy' "$WORK/game.log" && fail "closed-display: the failed start left its lock held"
    echo "closed-display ($attempt start): status -1: $(cat "$WORK/game.log")"
  done
  ;;
two-copies)
  # The first copy runs on in the background.
  (cd "$WORK" && exec env SDL_VIDEODRIVER=dummy SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy \
     XDG_RUNTIME_DIR="$WORK/run" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$GAME") \
     >"$WORK/game.log" 2>&1 &
  GAME_PID=$!
  sleep 2
  game_running || fail "two-copies: the first copy did not run: $(cat "$WORK/game.log")"
  mkdir -p "$WORK/run2" "$WORK/run-ro" "$WORK/elsewhere"
  chmod 555 "$WORK/run-ro"
  ln -s "$WORK/ranking" "$WORK/elsewhere/ranking"
  for setting in "XDG_RUNTIME_DIR=$WORK/run2" "XDG_RUNTIME_DIR=$WORK/missing" "XDG_RUNTIME_DIR=$WORK/run-ro" \
                 "XDG_RUNTIME_DIR=" "elsewhere XDG_RUNTIME_DIR=$WORK/run2"; do
    COPY_DIR=$WORK
    if [ "${setting%% *}" = elsewhere ]; then
      COPY_DIR=$WORK/elsewhere
      setting=${setting#elsewhere }
    fi
    start_copy second "$setting" TMPDIR="$WORK/run2"
    [ "$COPY_STATUS" = 255 ] ||
      fail "two-copies: a second copy ($setting, in $COPY_DIR) was not refused (status $COPY_STATUS): $(cat "$WORK/second.log")"
    grep -q 'another copy' "$WORK/second.log" ||
      fail "two-copies: the refusal does not say why: $(cat "$WORK/second.log")"
    game_running || fail "two-copies: the first copy ended"
    where="the same folder"
    [ "$COPY_DIR" != "$WORK" ] && where="a folder whose ranking folder is a link to the first's"
    echo "two-copies: refused with status -1 ($setting, from $where)"
  done
  kill -TERM "$GAME_PID"
  wait_game_exit 20
  # With the first copy gone, the next one starts.
  start_copy third XDG_RUNTIME_DIR="$WORK/run2"
  [ "$COPY_STATUS" = running ] || fail "two-copies: no copy could start after the first ended: $(cat "$WORK/third.log")"
  echo "two-copies: after the first copy ended, the next one ran"
  ;;
window-destroyed | client-killed | server-killed)
  require_x_tools
  [ "$case_name" = client-killed ] && ! command -v xkill >/dev/null && skip "xkill is missing (Debian package x11-utils)"
  start_xvfb
  start_game
  wait_window
  wait_for title_shown 20
  case $case_name in
  window-destroyed) "$X_DESTROY_WINDOW" "$WIN" || fail "window-destroyed: could not destroy the window" ;;
  client-killed) xkill -id "$WIN" >/dev/null 2>&1 || fail "client-killed: xkill failed" ;;
  server-killed)
    kill -KILL "$XVFB_PID"
    wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=""
    ;;
  esac
  wait_game_exit 20
  [ "$GAME_STATUS" = $EXIT_DISPLAY_LOST ] ||
    fail "$case_name: status $GAME_STATUS, not $EXIT_DISPLAY_LOST; it printed: $(head -c 600 "$WORK/game.log")"
  expect_one_line
  expect_ranking_whole
  echo "$case_name: status $EXIT_DISPLAY_LOST: $(cat "$WORK/game.log")"
  ;;
*)
  echo "unknown case $case_name"
  exit 2
  ;;
esac
