#!/bin/sh
# Frame pacing figures: the game's frame loop in a real window under Xvfb,
# vsync off, then the same with a simulated 144 Hz display, then full screen
# on a 3840 by 2160 display; each shown as the game shows its picture there
# (without a graphics device: through the window's surface). Vsync is kept
# only on a display that reports about 60 Hz and passes the backend's
# calibration, never under Xvfb.
#   bench/pacing.sh [build folder, default build-bench]
set -eu
cd "$(dirname "$0")/.."
build=${1:-build-bench}
tools/install-deps.sh libbenchmark-dev xvfb
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNHOLT_BENCH=ON -DVARNHOLT_TESTS=OFF >/dev/null
cmake --build "$build" --target frame_pacing -j2 >/dev/null

. tools/xvfb.sh
trap xvfb_stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
xvfb_start
export SDL_RENDER_VSYNC=0 SDL_AUDIODRIVER=dummy
status=0
for display in display 144hz; do
  "$build/bench/frame_pacing" "$display" || status=1
done

# Full screen on a 3840 by 2160 display without a graphics device: our own
# scaler. Full screen needs a window manager (openbox).
tools/install-deps.sh openbox
xvfb_stop
xvfb_start 3840x2160
openbox >/dev/null 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null; xvfb_stop' EXIT
sleep 1
"$build/bench/frame_pacing" fullscreen || status=1
exit $status
