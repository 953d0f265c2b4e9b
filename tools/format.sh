#!/bin/bash
# Lays out every C++ file in src/, tests/, bench/ and fuzz/ as .clang-format
# says, in place.
#   tools/format.sh [files...]     (default: every tracked C++ file)
# tools/check-format.sh checks without changing anything.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh clang-format
if [ $# -gt 0 ]; then
    files=("$@")
else
    mapfile -t files < <(git ls-files 'src/*' 'tests/*' 'bench/*' 'fuzz/*' | grep -E '\.(cpp|h)$')
fi
clang-format --style=file -i "${files[@]}"
