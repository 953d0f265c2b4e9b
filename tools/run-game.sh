#!/bin/sh
# Starts the game from the checkout: the game reads img/, sound/ and
# ranking/ranking.txt relative to its working directory. On the first run the
# shipped ranking is laid down as ranking/ranking.txt (an untracked file), so
# playing never changes a tracked file.
#   tools/run-game.sh BUILD_DIR
set -eu
build=$(cd "${1:-build}" && pwd)
cd "$(dirname "$0")/.."
if [ ! -e ranking/ranking.txt ] && [ -f ranking/default-ranking.txt ]; then
  cp ranking/default-ranking.txt ranking/ranking.txt
fi
exec "$build/varnholt"
