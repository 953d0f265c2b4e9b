#!/bin/sh
# What the build cannot keep of the rooms' layout. The build gives each room
# of src/ a view of only the rooms it may include (CMakeLists.txt,
# varnholt_view), so "os/files.h" in game code does not compile; two ways
# round it remain, and this check stops them:
#   - Game code (every folder under src/ but the basement's rooms) reaches the
#     OS only through platform/platform.h: an include in angle brackets must
#     be a C++ standard header, <name> with no .h and no folder (so no SDL,
#     no POSIX, no C header: the compiler finds those wherever it looks).
#   - No quoted include anywhere under src/ climbs out of its folder with
#     "..": the compiler looks beside the including file first, where a view
#     does not reach.
# Prints each offending line; exits 1 if there is any.
#
# Usage: check-platform-boundary.sh [TREE]   (TREE: the checkout; default:
# the one this script is in)
root=${1:-"$(dirname "$0")/.."}
cd "$root" || exit 2
[ -d src ] || { echo "no src/ folder in $root"; exit 2; }
# The rooms behind the door: the platform's contract and backends, and the
# services below them. Every other folder under src/ is game code.
basement="platform backend picture os replay world settings text"
game=$(find src -mindepth 1 -maxdepth 1 -type d | while read -r folder; do
  case " $basement " in *" ${folder#src/} "*) ;; *) echo "$folder" ;; esac
done | sort)

bad=$(grep -rsnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<([^>]*\.h|[^>]*/[^>]*)>' $game)
climbing=$(grep -rsnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*/)?\.\./' src)
if [ -n "$bad$climbing" ]; then
  if [ -n "$bad" ]; then
    echo "Game code may include C++ standard headers in angle brackets, and the OS only through"
    echo "platform/platform.h. Offending includes:"
    echo "$bad"
  fi
  if [ -n "$climbing" ]; then
    echo "An include names its room from src/ (\"replay/tape.h\"), never with \"..\":"
    echo "$climbing"
  fi
  exit 1
fi
echo "rooms: game code includes only standard headers in angle brackets, and no include climbs with .."
