#!/bin/bash
# Static analysis: clang-tidy with the checks in .clang-tidy over the game,
# every backend, the fuzz targets and the ranking server (server/) (with --with-tests, over the tests as
# well: they cost about twice as much as the rest), then
# cppcheck over all of these and the tests. Prints each finding and fails if
# there is any.
#   tools/lint.sh [--with-tests] [build folder, default build-lint]
# Only configures the build (for its list of files and their flags), never
# builds it. Runs on both cores (JOBS to change).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh clang-tidy cppcheck
folders='src|fuzz|server'
if [ "${1:-}" = --with-tests ]; then
    folders='src|fuzz|server|tests'
    shift
fi
build=${1:-build-lint}
jobs=${JOBS:-2}
cmake -S . -B "$build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null

# The files and flags as the build compiles them, less the conversion of
# quoted text to Shift-JIS: clang knows no execution character set but
# UTF-8, and no check depends on it.
mkdir -p "$build/lint"
sed -e 's/ -fexec-charset=CP932//g; s/ -finput-charset=UTF-8//g' \
    "$build/compile_commands.json" >"$build/lint/compile_commands.json"

status=0
echo "== clang-tidy"
run-clang-tidy -p "$build/lint" -j "$jobs" -quiet "^$PWD/($folders)/" >"$build/lint/clang-tidy.txt" 2>&1 || status=1
grep -E -A3 '(warning|error): ' "$build/lint/clang-tidy.txt" || true

echo "== cppcheck"
suppressions=(
    # cppcheck reads the libraries through its descriptions of them
    # (--library), not their headers.
    --suppress=missingIncludeSystem
    # A raw loop where an algorithm would do: our plain loops read as well.
    --suppress=useStlAlgorithm
    # The lock-file test's descriptor stays open only when an ASSERT has
    # already failed the test and ended it.
    --suppress=resourceLeak:tests/sdl/window_test.cpp
    # cppcheck takes raise() never to return; the game's quit-signal
    # handler returns, and the test goes on.
    --suppress=unreachableCode:tests/sdl/window_test.cpp
)
cppcheck --project="$build/lint/compile_commands.json" --library=googletest --library=sdl --library=posix \
    --enable=warning,style,performance,portability --inline-suppr "${suppressions[@]}" --quiet -j "$jobs" \
    --error-exitcode=1 --template='{file}:{line}: {severity}: {message} [{id}]' || status=1

if [ "$status" -ne 0 ]; then
    echo "lint: findings above" >&2
    exit 1
fi
echo "lint: no findings"
