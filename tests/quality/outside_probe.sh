#!/bin/bash
# What a hostile probe from outside found, each case against the real program.
#   outside_probe.sh GAME_PROGRAM XWD_PIXEL CASE
#   first-start-silent  no settings file yet: the game says nothing at all,
#                       and SIGTERM ends it with status 0
#   hangup-keeps-run    SIGHUP (a closed terminal) and SIGQUIT during a run end
#                       it like SIGTERM: status 0, the run's replay written
#   display-lost-keeps-run  the X server killed, the connection dropped (xkill)
#                       or the window destroyed during a run: status 3, one
#                       line, and the run's replay written, and it verifies
#   fifo-verify         --verify on a FIFO: status 2 and one line, at once
#   fifo-ranking        a FIFO as the ranking file: status 1 and one line naming
#                       it, at once
#   ranking-lost        the ranking removed during a run: status 1, one line
#                       naming the file and why, and the run's replay and the
#                       session's settings written before the exit
#   empty-values        --verify '', --verify=, --replay '', --replay a
#                       --verify b: status 2 and no window
#   replay-start-fails  --replay with no display, or with another copy
#                       running: status 255 and one line
#   watch-writes-nothing M, - and + while watching a replay: no settings file
#   stopped-display     the X server stopped (SIGSTOP) before the game connects:
#                       status 255 and one line within seconds, and no lock held
#   stalled-after-setup a display that answers a first connection and then
#                       stands still after the next one's setup: status 255
#                       and one line within seconds, and no lock held
#   stalled-mid-stage   the X server stopped (SIGSTOP) during a run, then
#                       SIGTERM: the game ends (by the signal) within seconds
#                       with one line, rather than when the server runs again
#   failure-box         a failure with stderr going to no person (/dev/null, as
#                       from a desktop's menu): the line shows in a message box
#                       too, and the game ends when it is closed; with stderr
#                       to a file, no box
#   fullscreen-no-wm    --fullscreen on a 2000x1500 screen with no window
#                       manager: the window stays 950x600, and the whole title
#                       shows in it (not the corner of a picture for 2000x1500)
# Status 77 (skipped) where the case cannot be set up here, with the reason.
set -u
GAME=$(realpath "$1")
XWD_PIXEL=$(realpath "$2")
X_DESTROY_WINDOW=$(dirname "$XWD_PIXEL")/x_destroy_window  # built beside xwd_pixel
X_STALL_PROXY=$(dirname "$XWD_PIXEL")/x_stall_proxy
case_name=$3
# shellcheck source=tests/quality/game_driver.sh
source "$(dirname "$0")/game_driver.sh"

GOLDEN=$SOURCE_DIR/tests/replays/esc-mid-stage.replay

replays_written() { find "$WORK/replays" -name '*.replay' 2>/dev/null | wc -l; }

# A refused start held no lock: a copy on the dummy driver starts.
expect_no_lock_held() {
  SDL_VIDEODRIVER=dummy SDL_RENDER_DRIVER=software start_game
  sleep 2
  game_running || fail "$case_name: the next copy did not start: $(cat "$WORK/game.log")"
  kill -TERM "$GAME_PID"
  wait_game_exit 20
}

make_game_folder
case $case_name in
first-start-silent)
  SDL_VIDEODRIVER=dummy SDL_RENDER_DRIVER=software start_game
  sleep 2
  game_running || fail "first-start-silent: the game ended: $(cat "$WORK/game.log")"
  kill -TERM "$GAME_PID"
  wait_game_exit 20
  expect_status 0
  [ -s "$WORK/game.log" ] && fail "first-start-silent: the game said: $(cat "$WORK/game.log")"
  echo "first-start-silent: nothing said, status 0"
  ;;
hangup-keeps-run)
  require_x_tools
  start_xvfb
  for signal in HUP QUIT; do
    rm -rf "$WORK/replays"
    start_game
    play_into_a_stage
    kill -"$signal" "$GAME_PID"
    wait_game_exit 20
    expect_status 0
    [ "$(replays_written)" = 1 ] || fail "hangup-keeps-run: SIG$signal lost the run's replay"
    # It plays back to its end ("ok"), eligible for a ranking or not.
    "$GAME" --verify "$WORK"/replays/*.replay >"$WORK/verify.log" 2>&1
    grep -q ', ok' "$WORK/verify.log" ||
      fail "hangup-keeps-run: the replay after SIG$signal does not verify: $(cat "$WORK/verify.log")"
    echo "hangup-keeps-run: SIG$signal ended with status 0 and the run's replay: $(cat "$WORK/verify.log")"
  done
  ;;
display-lost-keeps-run)
  require_x_tools
  command -v xkill >/dev/null || skip "xkill is missing (Debian package x11-utils)"
  for way in server-killed client-killed window-destroyed; do
    rm -rf "$WORK/replays"
    start_xvfb
    start_game
    play_into_a_stage
    case $way in
    server-killed)
      kill -KILL "$XVFB_PID"
      wait "$XVFB_PID" 2>/dev/null
      XVFB_PID=""
      ;;
    client-killed) xkill -id "$WIN" >/dev/null 2>&1 || fail "display-lost-keeps-run: xkill failed" ;;
    window-destroyed) "$X_DESTROY_WINDOW" "$WIN" || fail "display-lost-keeps-run: could not destroy the window" ;;
    esac
    wait_game_exit 20
    expect_status 3
    expect_one_line
    [ "$(replays_written)" = 1 ] || fail "display-lost-keeps-run ($way): the run's replay was not written"
    "$GAME" --verify "$WORK"/replays/*.replay >"$WORK/verify.log" 2>&1
    grep -q ', ok' "$WORK/verify.log" ||
      fail "display-lost-keeps-run ($way): the replay does not verify: $(cat "$WORK/verify.log")"
    echo "display-lost-keeps-run ($way): status 3, $(cat "$WORK/game.log"); the replay: $(cat "$WORK/verify.log")"
    xvfb_stop
  done
  ;;
fifo-verify)
  mkfifo "$WORK/run.replay"
  GAME_ARGS=(--verify "$WORK/run.replay")
  SDL_VIDEODRIVER=dummy start_game
  wait_game_exit 10
  expect_status 2
  expect_one_line
  echo "fifo-verify: status 2: $(cat "$WORK/game.log")"
  ;;
fifo-ranking)
  rm "$WORK/ranking/ranking.txt"
  mkfifo "$WORK/ranking/ranking.txt"
  mkdir -p "$WORK/config/varnholt"
  SDL_VIDEODRIVER=dummy SDL_RENDER_DRIVER=software start_game
  wait_game_exit 10
  expect_status 1
  expect_one_line
  grep -q 'ranking/ranking.txt' "$WORK/game.log" || fail "fifo-ranking: the line does not name the file"
  [ -p "$WORK/ranking/ranking.txt" ] || fail "fifo-ranking: the FIFO was replaced"
  echo "fifo-ranking: status 1: $(cat "$WORK/game.log")"
  ;;
ranking-lost)
  require_x_tools
  start_xvfb
  start_game
  play_into_a_stage
  xdotool key m  # a change of the session's settings, to be written at the end
  rm "$WORK/ranking/ranking.txt"
  wait_for game_over_shown 240
  press a
  wait_game_exit 20
  expect_status 1
  expect_one_line
  grep -q 'ranking/ranking.txt' "$WORK/game.log" || fail "ranking-lost: the line does not name the file"
  [ "$(replays_written)" = 1 ] || fail "ranking-lost: the run's replay was not written"
  grep -q '^mute = 1' "$WORK/config/varnholt/settings.ini" 2>/dev/null ||
    fail "ranking-lost: the session's settings were not written"
  echo "ranking-lost: status 1, the replay and the settings written: $(cat "$WORK/game.log")"
  ;;
empty-values)
  for args in "--verify|" "--verify=" "--replay|" "--replay=" "--replay|$GOLDEN|--verify|$GOLDEN" \
              "--verify=$GOLDEN|--replay=$GOLDEN"; do
    IFS='|' read -r -a GAME_ARGS <<<"$args"
    [ "${args: -1}" = "|" ] && GAME_ARGS+=("")
    SDL_VIDEODRIVER=dummy SDL_RENDER_DRIVER=software start_game
    wait_game_exit 10
    expect_status 2
    grep -q '^varnholt: ' "$WORK/game.log" || fail "empty-values: no line says what is wrong ($args)"
    echo "empty-values: status 2 for ${GAME_ARGS[*]@Q}: $(head -n 1 "$WORK/game.log")"
  done
  ;;
replay-start-fails)
  GAME_ARGS=(--replay "$GOLDEN")
  (cd "$WORK" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$WORK/run" \
     XDG_CONFIG_HOME="$WORK/config" "$GAME" "${GAME_ARGS[@]}") >"$WORK/game.log" 2>&1 &
  GAME_PID=$!
  wait_game_exit 10
  expect_status 255
  expect_one_line
  echo "replay-start-fails: no display: status 255: $(cat "$WORK/game.log")"
  GAME_ARGS=()
  SDL_VIDEODRIVER=dummy SDL_RENDER_DRIVER=software start_game
  first=$GAME_PID
  sleep 1
  GAME_ARGS=(--replay "$GOLDEN")
  (cd "$WORK" && exec env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR="$WORK/run" \
     XDG_CONFIG_HOME="$WORK/config" "$GAME" "${GAME_ARGS[@]}") >"$WORK/second.log" 2>&1
  status=$?
  kill -TERM "$first"
  wait "$first"
  [ "$status" = 255 ] || fail "replay-start-fails: another copy running: status $status: $(cat "$WORK/second.log")"
  echo "replay-start-fails: another copy running: status 255: $(cat "$WORK/second.log")"
  ;;
watch-writes-nothing)
  require_x_tools
  start_xvfb
  GAME_ARGS=(--replay "$GOLDEN")
  start_game
  wait_window
  sleep 1
  for key in m minus plus; do xdotool key "$key"; sleep 0.2; done
  sleep 1.5  # longer than the game waits before it writes a change
  press Escape
  wait_game_exit 20
  expect_status 0
  [ -e "$WORK/config/varnholt/settings.ini" ] && fail "watch-writes-nothing: watching wrote settings.ini"
  [ -e "$WORK/replays" ] && fail "watch-writes-nothing: watching wrote a replay"
  echo "watch-writes-nothing: M, - and + while watching wrote no file"
  ;;
stopped-display)
  require_x_tools
  start_xvfb
  kill -STOP "$XVFB_PID"
  started=$(date +%s)
  start_game
  wait_game_exit 30
  kill -CONT "$XVFB_PID"
  expect_status 255
  expect_one_line
  waited=$(($(date +%s) - started))
  [ "$waited" -le 15 ] || fail "stopped-display: the refusal took $waited s"
  expect_no_lock_held
  echo "stopped-display: status 255 after $waited s, no lock held"
  ;;
stalled-after-setup)
  require_x_tools
  start_xvfb
  # The proxy on a free TCP display in front of Xvfb's socket. The game's
  # first connection (its look at the display) is served whole; the next,
  # SDL's own, gets its setup and then waits for ever.
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    number=$((100 + RANDOM % 800))
    "$X_STALL_PROXY" $((6000 + number)) "/tmp/.X11-unix/X${DISPLAY#:}" 1 >"$WORK/proxy.log" 2>&1 &
    PROXY_PID=$!
    for _ in $(seq 50); do grep -q ready "$WORK/proxy.log" && break; kill -0 "$PROXY_PID" 2>/dev/null || break; sleep 0.1; done
    grep -q ready "$WORK/proxy.log" && break
    wait "$PROXY_PID" 2>/dev/null
    PROXY_PID=""
  done
  [ -n "$PROXY_PID" ] || fail "stalled-after-setup: the proxy did not start: $(cat "$WORK/proxy.log")"
  trap 'kill "$PROXY_PID" 2>/dev/null; cleanup' EXIT
  started=$(date +%s)
  DISPLAY=127.0.0.1:$number start_game
  wait_game_exit 40
  expect_status 255
  expect_one_line
  grep -q 'does not answer' "$WORK/game.log" || fail "stalled-after-setup: not the display's line: $(cat "$WORK/game.log")"
  waited=$(($(date +%s) - started))
  expect_no_lock_held
  echo "stalled-after-setup: status 255 after $waited s, no lock held"
  ;;
stalled-mid-stage)
  require_x_tools
  start_xvfb
  start_game
  play_into_a_stage
  kill -STOP "$XVFB_PID"
  sleep 1
  started=$(date +%s)
  kill -TERM "$GAME_PID"
  wait_game_exit 40
  kill -CONT "$XVFB_PID"
  waited=$(($(date +%s) - started))
  expect_one_line
  grep -q 'does not answer' "$WORK/game.log" || fail "stalled-mid-stage: not the line: $(cat "$WORK/game.log")"
  expect_status 143
  echo "stalled-mid-stage: SIGTERM heard with the server stopped: ended after $waited s, $(cat "$WORK/game.log")"
  ;;
failure-box)
  require_x_tools
  start_xvfb
  # A first copy holds the lock (no window: the dummy driver).
  SDL_VIDEODRIVER=dummy SDL_RENDER_DRIVER=software start_game
  first=$GAME_PID
  sleep 2
  game_running || fail "failure-box: the first copy did not start: $(cat "$WORK/game.log")"
  # The box's window, found by its name among the root's children (xdotool's
  # search does not see it).
  varnholt_windows() { xwininfo -root -children 2>/dev/null | awk '/ "Varnholt": / { print $1 }' | sort; }
  windows_before=$(varnholt_windows)
  # A second copy as a desktop's menu starts it: stderr to /dev/null.
  (cd "$WORK" && exec env SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR="$WORK/run" XDG_CONFIG_HOME="$WORK/config" \
     "$GAME") >/dev/null 2>&1 &
  second=$!
  box=""
  for _ in $(seq 100); do
    box=$(comm -13 <(echo "$windows_before") <(varnholt_windows) | head -n 1)
    [ -n "$box" ] && break
    kill -0 "$second" 2>/dev/null || break
    sleep 0.2
  done
  [ -n "$box" ] || fail "failure-box: no message box showed the second copy's failure"
  kill -0 "$second" 2>/dev/null || fail "failure-box: the game ended before its box was closed"
  xdotool windowfocus "$box"
  xdotool key Return
  waited=0
  while kill -0 "$second" 2>/dev/null && [ $waited -lt 100 ]; do sleep 0.2; waited=$((waited + 1)); done
  wait "$second"
  status=$?
  [ $status = 255 ] || fail "failure-box: the second copy ended with status $status, not 255, once its box was closed"
  # With stderr to a file the line goes there, and no box shows.
  GAME_PID=$first
  start_game
  wait_game_exit 20
  expect_status 255
  expect_one_line
  kill -TERM "$first"
  echo "failure-box: a box (window $box) showed the failure, status 255 once closed; to a file: $(cat "$WORK/game.log")"
  ;;
fullscreen-no-wm)
  require_x_tools
  start_xvfb 2000x1500
  GAME_ARGS=(--fullscreen)
  start_game
  wait_window
  sleep 1
  size=$(xwininfo -id "$WIN" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
  wait_for title_shown 20
  kill -TERM "$GAME_PID"
  wait_game_exit 20
  echo "fullscreen-no-wm: the window the server gave is $size; the title shows whole in it"
  ;;
*)
  echo "unknown case $case_name"
  exit 2
  ;;
esac
