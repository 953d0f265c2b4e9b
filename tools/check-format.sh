#!/bin/bash
# Checks that every C++ file in src/, tests/, bench/, fuzz/ and server/ is laid out
# as .clang-format says; changes nothing. Lists the files that differ, with
# the number of lines in each that would change, and fails if there is any.
#   tools/check-format.sh [files...]     (default: every tracked C++ file)
# tools/format.sh (this with --apply first) rewrites them instead.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh clang-format
apply=false
if [ "${1:-}" = --apply ]; then
    apply=true
    shift
fi
if [ $# -gt 0 ]; then
    files=("$@")
else
    mapfile -t files < <(git ls-files 'src/*' 'tests/*' 'bench/*' 'fuzz/*' 'server/*' | grep -E '\.(cpp|h)$')
fi
if $apply; then
    clang-format --style=file -i "${files[@]}"
    exit 0
fi
# One warning for each place a change would start: file:line:column: ...
report=$(clang-format --style=file --dry-run "${files[@]}" 2>&1 | grep -- '-Wclang-format-violations' |
         cut -d: -f1,2 | sort -u | cut -d: -f1 | uniq -c || true)
if [ -n "$report" ]; then
    echo "$report" | awk '{ printf "%s: %d lines\n", $2, $1 }'
    echo "check-format: $(echo "$report" | wc -l) of ${#files[@]} files differ from .clang-format" \
         "($(echo "$report" | awk '{ n += $1 } END { print n }') lines); tools/format.sh rewrites them" >&2
    exit 1
fi
echo "check-format: all ${#files[@]} files as .clang-format lays them out"
