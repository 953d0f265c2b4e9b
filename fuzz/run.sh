#!/bin/sh
# Installs clang when missing, builds the libFuzzer targets with it,
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs each for the given
# time, one after the other, starting from the committed seed corpus. New inputs the fuzzer finds
# go to build-fuzz/corpus/<target> (the committed corpus is not touched);
# a crash leaves its input in build-fuzz/findings/.
#   fuzz/run.sh [seconds per target, default 60] [target...]
#   targets: ranking sjis name_entry replay (replay: the game's replay file reader)
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=${*:-ranking sjis name_entry replay}
build=${FUZZ_BUILD:-build-fuzz}

tools/install-deps.sh clang
cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNHOLT_FUZZ=ON -DVARNHOLT_TESTS=OFF >/dev/null
for target in $targets; do
  cmake --build "$build" --target "fuzz_$target" -j2 >/dev/null
done

status=0
for target in $targets; do
  mkdir -p "$build/corpus/$target" "$build/findings/$target"
  echo "== fuzz_$target for ${seconds} s"
  log="$build/fuzz_$target.log"
  if "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$build/findings/$target/" \
       "$build/corpus/$target" "fuzz/corpus/$target" >"$log" 2>&1; then
    result="no finding"
  else
    result="FINDING (see $log and $build/findings/$target/)"
    status=1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
  echo "fuzz_$target: ${runs:-?} executions, ${rate:-?} per second, $cov, $result"
done
exit $status
