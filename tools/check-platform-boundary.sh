#!/bin/sh
# Game code reaches the OS only through src/platform/platform.h: outside
# src/platform/ every include is a C++ standard header (<name>, no .h, no
# folder) or a header of our own. Prints each offending line; fails if any.
cd "$(dirname "$0")/.." || exit 2
bad=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<([^>]*\.h|[^>]*/[^>]*)>' \
        src/shell src/play src/screens src/ranking)
own=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' src/shell src/play src/screens src/ranking |
      sed -E 's/^([^:]*:[0-9]+:).*"([^"]*)".*/\1 \2/' |
      while read -r where header; do [ -f "src/$header" ] || echo "$where $header"; done)
if [ -n "$bad$own" ]; then
  echo "Game code includes a header outside the C++ standard library and src/:"
  [ -n "$bad" ] && echo "$bad"
  [ -n "$own" ] && echo "$own"
  exit 1
fi
echo "platform boundary: game code includes only standard and own headers"
