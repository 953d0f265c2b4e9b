#!/bin/sh
# Size and verification time of each golden replay: the file's bytes, its
# frames, and the wall time of `varnholt --verify` (best of five), headless.
#   bench/replays.sh [build folder, default build]
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" --target varnholt -j2 >/dev/null
printf '%-34s %8s %7s %10s  %s\n' replay bytes frames "verify ms" verdict
for replay in tests/replays/*.replay; do
  best=""
  for _ in 1 2 3 4 5; do
    start=$(date +%s%N)
    line=$("$build/varnholt" --verify "$replay" </dev/null) || true
    ms=$(( ($(date +%s%N) - start) / 1000000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  frames=$(echo "$line" | sed -n 's/.*frames \([0-9]*\).*/\1/p')
  verdict=$(echo "$line" | sed 's/.*stages [0-9]*, //')
  printf '%-34s %8s %7s %10s  %s\n' "$(basename "$replay")" "$(wc -c <"$replay")" "$frames" "$best" "$verdict"
done
