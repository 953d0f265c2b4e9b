#!/bin/sh
# Every performance figure in one run: frame benchmarks, start-up time, peak
# memory over every scene, and frame pacing under Xvfb.
#   bench/run.sh [build folder, default build-bench]
set -eu
cd "$(dirname "$0")/.."
. tools/xvfb.sh
trap xvfb_stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
build=${1:-build-bench}
tools/install-deps.sh libbenchmark-dev xvfb
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNHOLT_BENCH=ON -DVARNHOLT_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_frames blend_probe startup_probe startup_probe_shim scene_tour frame_pacing return_to_title verify_loop varnholt -j2 >/dev/null

echo "== frame benchmarks (headless SDL backend, software renderer, 950 by 600)"
"$build/bench/bench_frames" --benchmark_counters_tabular=true
echo
echo "== cost per pixel of the commonest shapes"
"$build/bench/blend_probe"
echo
echo "== the frame that returns to the title, 5000 replays in the folder (headless)"
"$build/bench/return_to_title" 5000
echo
echo "== peak memory, headless"
"$build/bench/scene_tour"
echo
probe() { "$build/bench/startup_probe" "$build/varnholt" "$build/bench/libstartup_probe_shim.so" 15; }
echo "== start-up, headless (dummy video driver, picture shown through the window's surface)"
SDL_VIDEODRIVER=dummy SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy probe
if command -v Xvfb >/dev/null; then
  xvfb_start
  echo "== start-up in a window under Xvfb, as the game chooses (no graphics device: the window's surface)"
  SDL_AUDIODRIVER=dummy probe
  echo "== start-up in a window under Xvfb, through an OpenGL renderer (llvmpipe), for reference"
  SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=opengl probe
  echo
  echo "== peak memory in a window under Xvfb, as the game chooses"
  "$build/bench/scene_tour" window
  xvfb_stop
fi
echo
echo "== golden replays: size and verification time"
bench/replays.sh "$build"
echo
echo "== frame pacing"
bench/pacing.sh "$build"
