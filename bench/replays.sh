#!/bin/sh
# Size and verification time of each golden replay (and the format 1
# fixture): the file's bytes, its frames, the wall time of `varnholt
# --verify` as a process (best of five), headless; then the verifier library
# warm in one process (verify_loop: the mean of ROUNDS verifications of the
# same replay after a first one) with the fewest frames a reload lock-out
# took on the replay's clock.
#   bench/replays.sh [build folder, default build] [rounds, default 200]
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
rounds=${2:-200}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" --target varnholt verify_loop -j2 >/dev/null
replays="tests/replays/*.replay tests/replays/format-1/*.replay"
printf '%-34s %8s %7s %10s  %s\n' replay bytes frames "process ms" verdict
for replay in $replays; do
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
echo
# shellcheck disable=SC2086
"$build/bench/verify_loop" "$rounds" $replays
