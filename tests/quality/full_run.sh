#!/bin/sh
# The long quality runs, beyond what `make test` runs, all under
# AddressSanitizer and UndefinedBehaviorSanitizer: the soak for a million
# frames, the kill test with many kills, then the end-to-end run and the
# failures from outside against the sanitized game.
#   tests/quality/full_run.sh [soak frames, default 1000000] [kills, default 500]
# The fuzzers run apart: fuzz/run.sh SECONDS.
set -eu
cd "$(dirname "$0")/../.."
frames=${1:-1000000}
kills=${2:-500}
build=${SANITIZE_BUILD:-build-sanitize}
tools/install-deps.sh xvfb xdotool x11-apps
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DVARNHOLT_SANITIZE=ON >/dev/null
cmake --build "$build" --target varnholt_soak ranking_save_loop varnholt xwd_pixel -j2 >/dev/null

echo "== soak, $frames frames"
(cd "$build" && VARNHOLT_SOAK_FRAMES=$frames ASAN_OPTIONS=detect_leaks=1 tests/quality/varnholt_soak) | grep -E '^soak|OK|FAILED'
echo "== kill test, $kills kills"
tests/quality/kill_test.sh "$build/tests/quality/ranking_save_loop" "$kills"
echo "== end to end and failures from outside"
ctest --test-dir "$build" -L 'e2e|outside' --output-on-failure -j2
