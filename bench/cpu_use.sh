#!/bin/bash
# CPU use of the real program, as a player's machine would see it: the game
# in a window under Xvfb (no graphics device, so the picture goes through the
# window's surface), led into a scene from outside with xdotool, then the
# process's CPU time (utime + stime from /proc/PID/stat) over 10 s, as a
# percentage of one core. Scenes: the title, the tutorial, a stage, and the
# stage again full screen on a 3840 by 2160 display. The X server's own
# share is printed beside it for reference.
#   bench/cpu_use.sh [build folder, default build-bench] [scene...]
# Scenes: title, tutorial, stage, stage-4k (all four when none is named).
# VARNHOLT_CPU_SECONDS changes the 10 s of each measurement.
set -u
cd "$(dirname "$0")/.."
build=${1:-build-bench}
[ $# -gt 0 ] && shift
scenes=("$@")
[ ${#scenes[@]} = 0 ] && scenes=(title tutorial stage stage-4k)
measured=${VARNHOLT_CPU_SECONDS:-10}
tools/install-deps.sh libbenchmark-dev xvfb xdotool x11-apps openbox
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNHOLT_BENCH=ON -DVARNHOLT_TESTS=OFF >/dev/null
cmake --build "$build" --target varnholt xwd_pixel -j2 >/dev/null || exit 1
GAME=$(realpath "$build/varnholt")
XWD_PIXEL=$(realpath "$build/bench/xwd_pixel")
export GAME XWD_PIXEL

# CPU ticks (utime + stime) a process has used so far.
cpu_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }

# measure SCENE SCREEN: prints one line of figures for the scene.
measure() {
  (
    # shellcheck source=tests/quality/game_driver.sh
    source tests/quality/game_driver.sh
    require_x_tools
    start_xvfb "$2"
    make_game_folder
    start_game
    wait_window
    wait_for title_shown 20
    case $1 in
      tutorial | stage | stage-4k)
        until tutorial_shown; do click 360 315; sleep 0.5; dump_window; done ;;
    esac
    case $1 in
      stage | stage-4k) press s; wait_for stage_shown 20 ;;
    esac
    if [ "$1" = stage-4k ]; then
      # Full screen needs a window manager.
      openbox >/dev/null 2>&1 &
      wm=$!
      trap 'kill $wm 2>/dev/null; cleanup' EXIT
      sleep 1
      xdotool windowactivate --sync "$WIN" 2>/dev/null
      press F11
      sleep 1
      size=$(xdotool getwindowgeometry "$WIN" | sed -n 's/^ *Geometry: //p')
      [ "$size" = "${2}" ] || fail "the window is $size after F11, not full screen"
    fi
    sleep 1
    hz=$(getconf CLK_TCK)
    game0=$(cpu_ticks "$GAME_PID")
    x0=$(cpu_ticks "$XVFB_PID")
    sleep "$measured"
    game1=$(cpu_ticks "$GAME_PID")
    x1=$(cpu_ticks "$XVFB_PID")
    game_running || fail "the game ended while measured"
    kill -TERM "$GAME_PID"
    wait_game_exit 20
    awk -v scene="$1" -v screen="$2" -v g=$((game1 - game0)) -v x=$((x1 - x0)) -v hz="$hz" -v s="$measured" \
      'BEGIN { printf "  %-9s %-10s game %5.1f %% of one core   (X server %5.1f %%)\n", scene, screen, 100 * g / hz / s, 100 * x / hz / s }'
  )
}

echo "== CPU use of the real program over ${measured} s per scene, in a window under Xvfb"
status=0
for scene in "${scenes[@]}"; do
  case $scene in
    stage-4k) measure stage-4k 3840x2160 || status=1 ;;
    *) measure "$scene" 1280x800 || status=1 ;;
  esac
done
exit $status
