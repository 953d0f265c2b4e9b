#!/bin/sh
# The platform boundary: game code (every folder under src/ but src/platform/)
# reaches the OS only through src/platform/platform.h.
#   - An include in angle brackets must be a C++ standard header: <name>,
#     with no .h and no folder (so no SDL, no POSIX, no C header).
#   - A quoted include must name a header of our own under src/, and the only
#     one it may name under src/platform/ is platform/platform.h: the
#     backends' headers (backend/sdl/..., backend/scripted/...) and the
#     shared helpers beside platform.h stay behind the door.
# A quoted name is looked up beside the including file first, then under
# src/, as the compiler does, so "../backend/sdl/canvas.h" is caught too.
# Prints each offending line; exits 1 if there is any.
#
# Usage: check-platform-boundary.sh [TREE]   (TREE: the checkout; default:
# the one this script is in)
root=${1:-"$(dirname "$0")/.."}
cd "$root" || exit 2
[ -d src ] || { echo "no src/ folder in $root"; exit 2; }
src=$(pwd -P)/src
# The rooms behind the door: the platform's contract and backends, and the
# services below them. Every other folder under src/ is game code.
basement="platform backend os replay world settings text"
game=$(find src -mindepth 1 -maxdepth 1 -type d | while read -r folder; do
  case " $basement " in *" ${folder#src/} "*) ;; *) echo "$folder" ;; esac
done | sort)

bad=$(grep -rsnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<([^>]*\.h|[^>]*/[^>]*)>' $game)
quoted=$(grep -rsnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' $game |
  sed -E 's/^([^:]*):([0-9]+):.*"([^"]*)".*/\1 \2 \3/' |
  while read -r file line header; do
    beside=$(realpath -m "$(dirname "$file")/$header")
    if [ -f "$beside" ]; then found=$beside
    elif [ -f "$src/$header" ]; then found=$(realpath -m "$src/$header")
    else echo "$file:$line: \"$header\" is not a header of ours under src/"; continue
    fi
    case $found in
      "$src/platform/platform.h") ;;
      "$src/"*)
        room=${found#"$src/"}; room=${room%%/*}
        case " $basement " in
          *" $room "*) echo "$file:$line: \"$header\" is behind the platform door: include platform/platform.h" ;;
        esac ;;
      *) echo "$file:$line: \"$header\" lies outside src/" ;;
    esac
  done)
if [ -n "$bad$quoted" ]; then
  echo "Game code may include C++ standard headers, its own headers under src/, and from"
  echo "src/platform/ only platform/platform.h. Offending includes:"
  [ -n "$bad" ] && echo "$bad"
  [ -n "$quoted" ] && echo "$quoted"
  exit 1
fi
echo "platform boundary: game code includes only standard headers, its own, and platform/platform.h"
