#!/bin/sh
# The boundary check itself: it passes a game tree that keeps the door, and
# fails, naming the line, on each way of reaching behind it.
# Usage: platform_boundary_test.sh CHECK_SCRIPT
check=$1
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT INT TERM
failures=0

# A small tree: the door, a backend header behind it, and one game file that
# includes what the case gives it.
make_tree() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree/src/platform" "$work/tree/src/backend/sdl" "$work/tree/src/text" "$work/tree/src/game" "$work/tree/src/play" \
           "$work/tree/src/screens" "$work/tree/src/ranking"
  : > "$work/tree/src/platform/platform.h"
  : > "$work/tree/src/text/sjis.h"
  : > "$work/tree/src/backend/sdl/sdl_backend.h"
  : > "$work/tree/src/game/game_state.h"
  printf '#include <vector>\n#include "platform/platform.h"\n#include "game/game_state.h"\n%s\n' "$1" \
    > "$work/tree/src/play/stage.cpp"
}

# expect PASS|FAIL INCLUDE-LINE
expect() {
  make_tree "$2"
  if "$check" "$work/tree" > "$work/out" 2>&1; then got=PASS; else got=FAIL; fi
  if [ "$got" != "$1" ]; then
    echo "expected $1, got $got, for: $2"
    sed 's/^/  | /' "$work/out"
    failures=$((failures + 1))
  elif [ "$got" = FAIL ] && ! grep -q 'src/play/stage.cpp:4' "$work/out"; then
    echo "failed without naming the line, for: $2"
    sed 's/^/  | /' "$work/out"
    failures=$((failures + 1))
  fi
}

# The rooms' own includes are the build's to judge (each room sees only
# the rooms it may include); this check holds what the build cannot.
expect PASS '#include <cstdint>'
expect PASS '#include "game/game_state.h"'
expect PASS '#include "platform/platform.h"'
expect FAIL '#include "../game/game_state.h"'
expect FAIL '#include "../backend/sdl/sdl_backend.h"'
expect FAIL '  #  include "play/../backend/sdl/sdl_backend.h"'
expect FAIL '#include <SDL.h>'
expect FAIL '#include <SDL2/SDL.h>'
expect FAIL '#include <sys/stat.h>'
expect FAIL '#include <stdio.h>'

# A folder added under src/ later is game code too: the check covers it
# without being told.
make_tree ''
mkdir -p "$work/tree/src/newcomer"
printf '#include <SDL.h>\n' > "$work/tree/src/newcomer/extra.cpp"
if "$check" "$work/tree" > "$work/out" 2>&1 || ! grep -q 'src/newcomer/extra.cpp:1' "$work/out"; then
  echo "a new folder under src/ was not checked"
  sed 's/^/  | /' "$work/out"
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "platform boundary check: every case as expected"
[ "$failures" -eq 0 ]
