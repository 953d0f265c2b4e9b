#!/bin/sh
# Honest runs on a loaded machine: plays RUNS runs of the real game under
# Xvfb (record.py and replay_player, as the golden replays are recorded,
# taking turns between losing stage 1 and clearing all three) while two
# compile jobs build the game beside them in scratch folders, then verifies
# every replay with the verifier library and prints each verdict and the
# fewest frames a reload lock-out took; the last line is the shortest of all.
#   tests/replays/honest_runs.sh [runs, default 20] [build folder, default build]
set -eu
cd "$(dirname "$0")/../.."
runs=${1:-20}
build=${2:-build}
tools/install-deps.sh xvfb xdotool x11-apps imagemagick
cmake -S . -B "$build" >/dev/null
cmake --build "$build" --target varnholt replay_player verify_loop -j2 >/dev/null
out=$(mktemp -d /tmp/varnholt-honest-XXXXXX)
# The load: two compile jobs, each building the game again and again from a
# clean scratch folder until the runs are over.
for job in 1 2; do
  (while :; do
     rm -rf "$out/load$job"
     cmake -S . -B "$out/load$job" -DVARNHOLT_TESTS=OFF >/dev/null 2>&1
     cmake --build "$out/load$job" --target varnholt -j1 >/dev/null 2>&1
   done) &
  echo $! >"$out/load$job.pid"
done
stop_load() {
  for job in 1 2; do
    pkill -P "$(cat "$out/load$job.pid")" 2>/dev/null || true
    kill "$(cat "$out/load$job.pid")" 2>/dev/null || true
  done
}
trap stop_load EXIT
# Under this load the outside driver now and then misses its moment (a click
# lands while the screen is still changing) and gives up on the run; such a
# run is not the game's verdict, so it is counted apart and played again, up
# to twice as many tries as runs asked for.
i=1
tries=0
missed=0
while [ "$i" -le "$runs" ] && [ "$tries" -lt $((runs * 2)) ]; do
  tries=$((tries + 1))
  mode=lose
  [ $((i % 2)) -eq 0 ] && mode=clear
  echo "run $i ($mode), try $tries, load average $(cut -d' ' -f1 /proc/loadavg)"
  if xvfb-run -a -s "-screen 0 1280x800x24" python3 tests/replays/record.py \
       "$PWD/$build/varnholt" "$PWD/$build/tests/replay_player" "$out/run-$i.replay" "$mode" >/dev/null; then
    i=$((i + 1))
  else
    missed=$((missed + 1))
    rm -f "$out/run-$i.replay"
  fi
done
runs=$((i - 1))
stop_load
"$build/bench/verify_loop" 0 "$out"/run-*.replay | tee "$out/verdicts.txt"
shortest=$(awk 'NR > 1 && $4 > 0 { if (min == "" || $4 < min) min = $4 } END { print min }' "$out/verdicts.txt")
eligible=$(grep -c ', ok, eligible' "$out/verdicts.txt" || true)
echo "honest runs: $runs played ($missed missed by the driver), $eligible eligible; shortest lock-out: $shortest frames (replays in $out)"
