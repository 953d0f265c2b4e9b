#!/bin/bash
# Figures of the world ranking (varnholt-ranking), all on 127.0.0.1 against a
# PostgreSQL cluster of the bench's own in a temporary folder:
#   - ingest: submissions a second and latency (p50, p99) at 8, 64 and 256
#     concurrent clients (wrk, SECONDS each), every request other bytes and
#     another player key; no workers run meanwhile;
#   - verification: whole three-stage runs verified a second by one warm
#     process (the worker's loop without the database), and through the
#     service: one worker, RUNS submitted runs, from the first claim to the
#     last verdict;
#   - reads: p50 and p99 of the board's JSON and of the page with 1,000,000
#     accepted runs of 100,000 players in the database (made in SQL).
#   bench/ranking.sh [build folder, default build]     (SECONDS=10 RUNS=200)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${SECONDS_EACH:-10}
runs=${RUNS:-200}
tools/install-deps.sh wrk postgresql libcpp-httplib-dev libpq-dev libssl-dev nlohmann-json3-dev
cmake -S . -B "$build" >/dev/null
cmake --build "$build" --target varnholt-ranking ranking_bench -j2 >/dev/null
replay=$PWD/tests/replays/three-stages.replay
export RANKING_BINARY=$PWD/$build/server/varnholt-ranking

work=$(mktemp -d /tmp/varnholt-ranking-bench.XXXXXX)
chmod 711 "$work"
cluster=$work/cluster
trap 'tools/ranking-server.sh stop "$cluster" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
database=$(tools/ranking-server.sh database "$cluster")
psql_as() { psql -X -q -v ON_ERROR_STOP=1 "$database" "$@"; }

echo "== machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'); load $(cut -d' ' -f1-3 /proc/loadavg)"

echo "== verification, one warm process"
"$build/server/ranking_bench" verify 100 "$replay"

url=$(tools/ranking-server.sh start "$cluster" --listen 127.0.0.1:0 --workers 0 \
      --key-per-minute 100000000 --key-burst 100000000 \
      --address-per-minute 100000000 --address-burst 100000000 --db-connections 16 --http-threads 64)
export RANKING_REPLAY=$replay
RANKING_DATE_OFFSET=$("$build/server/ranking_bench" date-offset "$replay")
export RANKING_DATE_OFFSET
echo "== ingest: POST /api/v1/runs ($(wc -c <"$replay") bytes each), ${seconds} s at each concurrency"
for clients in 8 64 256; do
    threads=2
    out=$(wrk -t$threads -c$clients -d${seconds}s --timeout 10s --latency -s bench/ranking_submit.lua "$url" 2>&1) || true
    rate=$(echo "$out" | sed -n 's/^Requests\/sec: *//p')
    p50=$(echo "$out" | awk '$1 == "50%" { print $2 }')
    p99=$(echo "$out" | awk '$1 == "99%" { print $2 }')
    errors=$(echo "$out" | grep -E 'Non-2xx|Socket errors' | tr '\n' ' ' || true)
    printf '%4d clients: %8s submissions/s, p50 %8s, p99 %8s %s\n' "$clients" "$rate" "$p50" "$p99" "$errors"
done
# The service may still be answering the last queued requests.
sleep 5
echo "   runs stored: $(psql_as -t -A -c "SELECT count(*) FROM runs")"

echo "== verification through the service: one worker, $runs runs"
psql_as -c "TRUNCATE board, runs, players"
for i in $(seq 1 "$runs"); do
    key=$(printf '%032d' "$i")
    # Other bytes each time: the date changed as the load generator does.
    python3 - "$replay" "$RANKING_DATE_OFFSET" "$i" <<'PY' | curl -s -o /dev/null -X POST --data-binary @- \
        -H "X-Varnholt-Player: $key" -H 'Content-Type: application/octet-stream' "${url}api/v1/runs"
import sys
data = open(sys.argv[1], 'rb').read()
at = int(sys.argv[2])
sys.stdout.buffer.write(data[:at] + (1800000000 + int(sys.argv[3])).to_bytes(8, 'little') + data[at + 8:])
PY
done
"$RANKING_BINARY" worker --database "$database" 2>/dev/null &
worker=$!
while [ "$(psql_as -t -A -c "SELECT count(*) FROM runs WHERE status = 'pending'")" != 0 ]; do sleep 0.2; done
kill "$worker"; wait "$worker" || true
psql_as -t -A -F ' ' -c "SELECT count(*), round(extract(epoch FROM max(verified_at) - min(verified_at))::numeric, 2),
    round((count(*) - 1) / extract(epoch FROM max(verified_at) - min(verified_at))::numeric, 1),
    string_agg(DISTINCT status || ': ' || reason, '; ')
    FROM runs" | awk '{ printf "   %s runs verified in %s s: %s runs/s (", $1, $2, $3; for (i = 4; i <= NF; ++i) printf "%s%s", $i, (i < NF ? " " : ""); print ")" }'

echo "== reads with 1,000,000 accepted runs of 100,000 players (made in SQL)"
start=$(date +%s)
psql_as <<'SQL'
TRUNCATE board, runs, players;
INSERT INTO players (key_hash, tag)
  SELECT sha256(int8send(g)), substr(encode(sha256(int8send(g)), 'hex'), 1, 8) FROM generate_series(1, 100000) g;
-- A short stand-in for each replay: the board never reads it.
INSERT INTO runs (id, player, replay, address, game_version, status, score, stages, frames, name, played_at,
                  tries, verified_at, accepted_order)
  SELECT sha256(int8send(g) || '\x72756e'::bytea), (SELECT min(id) FROM players) + g % 100000,
         int8send(g), '127.0.0.1', '1.0', 'accepted', (random() * 60000)::int, 1 + g % 3, 6162,
         CASE WHEN g % 3 = 0 THEN convert_to('ヴァルン' || g % 1000, 'SJIS')
              WHEN g % 3 = 1 THEN convert_to('player' || g % 100000, 'SJIS') ELSE ''::bytea END,
         1797000000 + g * 30, 1, now(), nextval('accepted_order')
  FROM generate_series(1, 1000000) g;
INSERT INTO board (player, run, score, accepted_order)
  SELECT DISTINCT ON (player) player, id, score, accepted_order FROM runs
  ORDER BY player, score DESC, accepted_order;
VACUUM ANALYZE;
SQL
echo "   made in $(( $(date +%s) - start )) s: $(psql_as -t -A -c "SELECT count(*) FROM runs") runs, $(psql_as -t -A -c "SELECT count(*) FROM board") on the board"
for path in "api/v1/board" "api/v1/board?limit=100&offset=50000" "" "players/$(psql_as -t -A -c "SELECT tag FROM players LIMIT 1")"; do
    out=$(wrk -t2 -c8 -d${seconds}s --timeout 10s --latency "${url}${path}" 2>&1) || true
    rate=$(echo "$out" | sed -n 's/^Requests\/sec: *//p')
    p50=$(echo "$out" | awk '$1 == "50%" { print $2 }')
    p99=$(echo "$out" | awk '$1 == "99%" { print $2 }')
    errors=$(echo "$out" | grep -E 'Non-2xx|Socket errors' | tr '\n' ' ' || true)
    printf '   GET /%-36s 8 clients: %8s/s, p50 %8s, p99 %8s %s\n' "$path" "$rate" "$p50" "$p99" "$errors"
done
