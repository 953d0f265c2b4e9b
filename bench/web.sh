#!/bin/bash
# The browser edition's figures: the size of each file the page loads (the
# top of make web's folder, less the node verifier verify.*), raw and
# compressed (gzip -9, as the service sends it; a .gz beside a file is that
# file's), then bench/web_bench.js in headless chromium against the page
# served by varnholt-ranking serve --web on 127.0.0.1 (a PostgreSQL cluster
# of its own in a temporary folder): the first frame after navigation, frame
# intervals, work per frame and memory while a golden replay plays.
#   bench/web.sh [WEB_FOLDER] [REPLAY]   (defaults: build-web, tests/replays/three-stages.replay)
# BUILD names the build with varnholt-ranking (default build); LOADS the
# page loads timed on 127.0.0.1 (5).
set -euo pipefail
cd "$(dirname "$0")/.."
web=$(realpath "${1:-build-web}")
replay=$(realpath "${2:-tests/replays/three-stages.replay}")
build=$(realpath "${BUILD:-build}")
[ -f "$web/varnholt.wasm" ] || { echo "bench/web.sh: $web has no varnholt.wasm (make web)" >&2; exit 1; }
tests/web/install.sh >/dev/null

echo "== sizes ($web, the files the page loads)"
printf '%-28s %12s %12s\n' file raw gzip
total_raw=0 total_gzip=0
while IFS= read -r -d '' file; do
    name=${file#"$web"/}
    raw=$(stat -c %s "$file")
    if [ -f "$file.gz" ]; then gz=$(stat -c %s "$file.gz"); else gz=$(gzip -9 -c "$file" | wc -c); fi
    # As served: raw where gzip saves nothing.
    [ "$gz" -lt "$raw" ] || gz=$raw
    printf '%-28s %12d %12d\n' "$name" "$raw" "$gz"
    total_raw=$((total_raw + raw)) total_gzip=$((total_gzip + gz))
done < <(find "$web" -maxdepth 1 -type f ! -name '*.gz' ! -name '.*' ! -name 'verify.*' -print0 | sort -z)
printf '%-28s %12d %12d\n' total "$total_raw" "$total_gzip"

work=$(mktemp -d /tmp/varnholt-web-bench.XXXXXX)
chmod 755 "$work"  # the user postgres reaches the cluster in it
trap 'rm -rf "$work"' EXIT
tools/ranking-server.sh init "$work/template" >/dev/null
echo "== in chromium ($(chromium --version 2>/dev/null | head -n 1))"
NODE_PATH=${XDG_CACHE_HOME:-$HOME/.cache}/varnholt/web-tests/node_modules \
    VARNHOLT_RANKING_TEMPLATE=$work/template VARNHOLT_RANKING_BINARY=$build/server/varnholt-ranking \
    node bench/web_bench.js "$web" "$replay" "${LOADS:-5}"
