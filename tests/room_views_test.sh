#!/bin/sh
# The rooms' views hold: a room's include of a room it may see compiles, and
# one of a room it may not see does not. Each case compiles one line, from a
# folder of its own (so nothing beside the file helps), against the view the
# build made for that room.
# Usage: room_views_test.sh CXX VIEWS_FOLDER
cxx=$1
views=$2
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT INT TERM
failures=0

# expect COMPILES|REFUSED TARGET HEADER
expect() {
  printf '#include "%s"\n' "$3" > "$work/probe.cpp"
  if "$cxx" -std=c++17 -fsyntax-only -I "$views/$2" "$work/probe.cpp" > "$work/out" 2>&1; then got=COMPILES
  else got=REFUSED
  fi
  if [ "$got" != "$1" ]; then
    echo "expected $1, got $got: $2 including \"$3\""
    sed 's/^/  | /' "$work/out"
    failures=$((failures + 1))
  fi
}

expect COMPILES room_replay replay/tape.h
expect COMPILES room_replay os/files.h
expect REFUSED room_replay world/world.h
expect REFUSED room_replay settings/settings.h
expect COMPILES room_world replay/replay_file.h
expect REFUSED room_world backend/sdl/sdl_backend.h
expect REFUSED room_settings world/world.h
expect REFUSED room_text os/files.h
expect COMPILES room_play platform/platform.h
expect COMPILES room_play game/game_state.h
expect REFUSED room_play os/files.h
expect REFUSED room_play replay/tape.h
expect REFUSED room_shell world/world.h
# The ranking's service (when it is built): the replay file, the verifier
# and the protocol, never the game's client.
if [ -d "$views/varnholt_ranking" ]; then
  expect COMPILES varnholt_ranking world/protocol.h
  expect COMPILES varnholt_ranking replay/replay_file.h
  expect REFUSED varnholt_ranking world/world.h
  expect REFUSED varnholt_ranking settings/settings.h
  expect REFUSED varnholt_ranking replay/watch.h
else
  echo "the ranking's service is not built here: its view is not tried"
fi

[ "$failures" -eq 0 ] && echo "room views: every include as expected"
[ "$failures" -eq 0 ]
