#!/bin/bash
# Lays out every C++ file in src/, tests/, bench/, fuzz/ and server/ as .clang-format
# says, in place; tools/check-format.sh checks without changing anything.
#   tools/format.sh [files...]     (default: every tracked C++ file)
exec "$(dirname "$0")/check-format.sh" --apply "$@"
