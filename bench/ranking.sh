#!/bin/bash
# Figures of the world ranking (varnholt-ranking), all on 127.0.0.1 against a
# PostgreSQL cluster of the bench's own in a temporary folder:
#   - ingest: submissions a second and latency (p50, p99) at 8, 64 and 256
#     concurrent clients (wrk, SECONDS each), every request the golden run
#     under another player key naming a ticket of that key (the tickets
#     stored beforehand in SQL, each with the seed that makes the run's
#     generator), so every submission passes the ticket's checks and is
#     stored; no workers run meanwhile;
#   - tickets: run tickets issued a second and latency (p50, p99) at 8 and
#     64 clients, every request another player key;
#   - verification: whole three-stage runs verified a second by one warm
#     process (the worker's loop without the database), the CPU time of the
#     longest run the board takes (41,359 frames, standing idle), and through the
#     service: one worker, RUNS submitted runs, from the first claim to the
#     last verdict;
#   - reads: p50 and p99 of the board's JSON and of the page with 1,000,000
#     accepted runs of PLAYERS players (default 100,000) in the database
#     (made in SQL); of
#     pages deep in the board (offsets 50,000 and 99,000, 16 clients), which
#     the front answers from its ordered board in memory, and the time of the
#     front's first such read (it reads the whole order); and of changes of
#     the board (pgbench, 8 clients, each a transaction that moves one
#     player's row: the triggers' work of every verdict that changes it).
#   - front: 500 idle kept-alive connections, 100 dripping their headers and
#     100 their bodies, all from 127.0.0.2 (the service holds them all: its
#     per-address cap is raised past them), while a fresh client from
#     127.0.0.1 asks for the page and the board and submits, one request
#     after another for SECONDS: p50, p99 and max of each.
#   bench/ranking.sh [build folder, default build]
#   (SECONDS_EACH=10 RUNS=200; PARTS="ingest tickets front verify reads" to run only some)
# Beside each ingest figure: the CPU time the service and PostgreSQL spent
# per submission, which other work on the machine does not inflate as it
# does the latency.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${SECONDS_EACH:-10}
runs=${RUNS:-200}
parts=${PARTS:-ingest tickets front verify reads}
players=${PLAYERS:-100000}
part() { case " $parts " in *" $1 "*) return 0 ;; *) return 1 ;; esac; }
tools/install-deps.sh wrk postgresql libboost-dev libpq-dev libssl-dev nlohmann-json3-dev
cmake -S . -B "$build" >/dev/null
cmake --build "$build" --target varnholt-ranking ranking_bench replay_maker -j2 >/dev/null
replay=$PWD/tests/replays/three-stages.replay
export RANKING_BINARY=$PWD/$build/server/varnholt-ranking

work=$(mktemp -d /tmp/varnholt-ranking-bench.XXXXXX)
chmod 711 "$work"
cluster=$work/cluster
trap 'tools/ranking-server.sh stop "$cluster" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
database=$(tools/ranking-server.sh database "$cluster")
psql_as() { psql -X -q -v ON_ERROR_STOP=1 "$database" "$@"; }

# CPU time (ms) used so far by process $1 and all its descendants, with the
# children each has already reaped: what the service or PostgreSQL spent,
# whoever else shares the cores.
cpu_ms() {
    local pids=$1 all=$1 next
    while [ -n "$pids" ]; do
        next=$(for p in $pids; do cat /proc/"$p"/task/*/children 2>/dev/null; done | tr '\n' ' ')
        all="$all $next"
        pids=$(echo $next)
    done
    local ticks=0
    for p in $all; do
        # Fields 14-17: utime stime cutime cstime, after the command's parentheses.
        t=$(sed 's/^.*) //' /proc/"$p"/stat 2>/dev/null | awk '{ print $12 + $13 + $14 + $15 }') || t=0
        ticks=$((ticks + ${t:-0}))
    done
    echo $((ticks * 1000 / $(getconf CLK_TCK)))
}

echo "== machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'); load $(cut -d' ' -f1-3 /proc/loadavg)"

if part verify; then
    echo "== verification, one warm process"
    "$build/server/ranking_bench" verify 100 "$replay"
    # The longest run the board takes (world_protocol.h's MAX_RUN_FRAMES,
    # 41,400): stage 1 lost, then standing on the game over screen, played
    # by the scripted game as the server tests' idle runs are.
    echo "== verification of the longest run the board takes, one warm process"
    mkdir -p "$work/maker/ranking"
    cp ranking/default-ranking.txt "$work/maker/ranking/ranking.txt"
    longest=$("$build/tests/replay_maker" "$work/maker" 39500)
    "$build/server/ranking_bench" verify 20 "$longest"
fi

# Every client of the bench comes from one or two addresses: the per-address
# cap is raised past the 256 of the ingest and the 700 of the front part.
url=$(tools/ranking-server.sh start "$cluster" --listen 127.0.0.1:0 --workers 0 \
      --key-per-minute 100000000 --key-burst 100000000 \
      --address-per-minute 100000000 --address-burst 100000000 --db-connections 16 --http-threads 32 \
      --address-connections 1000 --max-connections 2000 \
      --ticket-key-per-minute 100000000 --ticket-key-burst 100000000 \
      --ticket-address-per-minute 100000000 --ticket-address-burst 100000000 \
      --address-cpu-ms-per-minute 1000000000 --key-cpu-ms-per-minute 1000000000)
# The golden run naming a ticket; each submission names another (key and
# ticket both the 32 decimal digits of one number), stored beforehand.
read -r ticket_offset seed < <("$build/server/ranking_bench" ticketed "$replay" "$work/ticketed.replay")
export RANKING_REPLAY=$work/ticketed.replay RANKING_TICKET_OFFSET=$ticket_offset
# Players and tickets $1 + 1 to $1 + $2, for the run's seed.
make_tickets() {
    psql_as -v first="$1" -v count="$2" -v seed="$seed" <<'SQL'
INSERT INTO players (key_hash, tag)
  SELECT sha256(decode(lpad(g::text, 32, '0'), 'hex')),
         substr(encode(sha256(decode(lpad(g::text, 32, '0'), 'hex')), 'hex'), 1, 8)
  FROM generate_series(:first + 1, :first + :count) g ON CONFLICT DO NOTHING;
INSERT INTO tickets (id, player, seed, address)
  SELECT decode(lpad(g::text, 32, '0'), 'hex'), p.id, decode(:'seed', 'hex'), '127.0.0.1'
  FROM generate_series(:first + 1, :first + :count) g
  JOIN players p ON p.key_hash = sha256(decode(lpad(g::text, 32, '0'), 'hex'));
SQL
}
if part ingest; then
echo "== ingest: POST /api/v1/runs ($(wc -c <"$RANKING_REPLAY") bytes each), ${seconds} s at each concurrency"
postmaster=$(head -n 1 "$cluster/data/postmaster.pid")
service=$(cat "$cluster/service.pid")
level=0
for clients in 8 64 256; do
    threads=2
    # Enough tickets for 30,000 submissions a second.
    level=$((level + 1))
    make_tickets $((level * 1000000)) $((seconds * 30000))
    export RANKING_TICKET_BASE=$((level * 1000000))
    stored_before=$(psql_as -t -A -c "SELECT count(*) FROM runs")
    service_cpu=$(cpu_ms "$service")
    database_cpu=$(cpu_ms "$postmaster")
    out=$(wrk -t$threads -c$clients -d${seconds}s --timeout 10s --latency -s bench/ranking_submit.lua "$url" 2>&1) || true
    # The service may still be answering the last queued requests.
    sleep 2
    stored=$(( $(psql_as -t -A -c "SELECT count(*) FROM runs") - stored_before ))
    service_cpu=$(( $(cpu_ms "$service") - service_cpu ))
    database_cpu=$(( $(cpu_ms "$postmaster") - database_cpu ))
    rate=$(echo "$out" | sed -n 's/^Requests\/sec: *//p')
    p50=$(echo "$out" | awk '$1 == "50%" { print $2 }')
    p99=$(echo "$out" | awk '$1 == "99%" { print $2 }')
    errors=$(echo "$out" | grep -E 'Non-2xx|Socket errors' | tr '\n' ' ' || true)
    printf '%4d clients: %8s submissions/s, p50 %8s, p99 %8s %s\n' "$clients" "$rate" "$p50" "$p99" "$errors"
    [ "$stored" -gt 0 ] && awk -v n="$stored" -v s="$service_cpu" -v d="$database_cpu" 'BEGIN {
        printf "              %d stored; CPU per submission: service %.2f ms, PostgreSQL %.2f ms\n", n, s / n, d / n }'
done
echo "   runs stored: $(psql_as -t -A -c "SELECT count(*) FROM runs")"
fi

if part tickets; then
echo "== tickets: POST /api/v1/tickets, ${seconds} s at each concurrency"
for clients in 8 64; do
    out=$(wrk -t2 -c$clients -d${seconds}s --timeout 10s --latency -s bench/ranking_tickets.lua "$url" 2>&1) || true
    printf '%4d clients: %8s tickets/s, p50 %8s, p99 %8s %s\n' "$clients" \
        "$(echo "$out" | sed -n 's/^Requests\/sec: *//p')" "$(echo "$out" | awk '$1 == "50%" { print $2 }')" \
        "$(echo "$out" | awk '$1 == "99%" { print $2 }')" "$(echo "$out" | grep -E 'Non-2xx|Socket errors' | tr '\n' ' ' || true)"
done
echo "   tickets stored: $(psql_as -t -A -c "SELECT count(*) FROM tickets WHERE address = '127.0.0.1' AND seed <> decode('$seed', 'hex')")"
fi

if part front; then
echo "== front: a fresh client from 127.0.0.1 while 127.0.0.2 holds 700 connections, ${seconds} s"
port=${url##*:}
make_tickets 4000000 $((seconds * 3000))
"$build/server/ranking_bench" front "${port%/}" "$RANKING_REPLAY" "$RANKING_TICKET_OFFSET" "$seconds"
fi

if part verify; then
echo "== verification through the service: one worker, $runs runs"
psql_as -c "TRUNCATE board, review_trail, runs, tickets, players"
make_tickets 5000000 "$runs"
for i in $(seq 1 "$runs"); do
    key=$(printf '%032d' $((5000000 + i)))
    # The run under the key of its own ticket.
    python3 - "$RANKING_REPLAY" "$RANKING_TICKET_OFFSET" "$key" <<'PY' | curl -s -o /dev/null -X POST --data-binary @- \
        -H "X-Varnholt-Player: $key" -H 'Content-Type: application/octet-stream' "${url}api/v1/runs"
import sys
data = open(sys.argv[1], 'rb').read()
at = int(sys.argv[2])
sys.stdout.buffer.write(data[:at] + sys.argv[3].encode() + data[at + 32:])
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

fi

if part reads; then
echo "== reads with 1,000,000 accepted runs of $players players (made in SQL)"
start=$(date +%s)
# Bounded: the making stops after 20 minutes however loaded the machine is.
psql_as -v players="$players" <<'SQL'
SET statement_timeout = '20min';
TRUNCATE board, review_trail, runs, tickets, players;
INSERT INTO players (key_hash, tag)
  SELECT sha256(int8send(g)), substr(encode(sha256(int8send(g)), 'hex'), 1, 8) FROM generate_series(1, :players) g;
-- A short stand-in for each replay: the board never reads it.
INSERT INTO runs (id, player, replay, address, game_version, status, score, stages, frames, name, played_at,
                  tries, verified_at, accepted_order)
  SELECT sha256(int8send(g) || '\x72756e'::bytea), (SELECT min(id) FROM players) + g % :players,
         int8send(g), '127.0.0.1', '1.0', 'accepted', (random() * 60000)::int, 1 + g % 3, 6162,
         CASE WHEN g % 3 = 0 THEN convert_to('ヴァルン' || g % 1000, 'SJIS')
              WHEN g % 3 = 1 THEN convert_to('player' || g % :players, 'SJIS') ELSE ''::bytea END,
         1797000000 + g * 30, 1, now(), nextval('accepted_order')
  FROM generate_series(1, 1000000) g;
INSERT INTO board (player, run, score, accepted_order)
  SELECT DISTINCT ON (player) player, id, score, accepted_order FROM runs
  ORDER BY player, score DESC, accepted_order;
VACUUM ANALYZE players, runs, board, board_summary, board_changes;  -- the bench's tables: the others are the superuser's
SQL
echo "   made in $(( $(date +%s) - start )) s: $(psql_as -t -A -c "SELECT count(*) FROM runs") runs, $(psql_as -t -A -c "SELECT count(*) FROM board") on the board"
# Two seconds of board reads first, not counted: the first seconds after the
# million rows were made read the tables into PostgreSQL's memory and open
# the service's connections, a start that a running service has behind it
# (without this the first figure's p99 was 42 to 55 ms, the same read 2 ms
# when measured again right after).
wrk -t2 -c8 -d2s "${url}api/v1/board" >/dev/null 2>&1 || true
# p50 and p99 of GET /$2 with $1 clients, for SECONDS; $3 a note.
read_figure() {
    local out
    out=$(wrk -t2 -c"$1" -d${seconds}s --timeout 10s --latency "${url}$2" 2>&1) || true
    printf '   GET /%-40s %3d clients%s: %8s/s, p50 %8s, p99 %8s %s\n' "$2" "$1" "${3:-}" \
        "$(echo "$out" | sed -n 's/^Requests\/sec: *//p')" "$(echo "$out" | awk '$1 == "50%" { print $2 }')" \
        "$(echo "$out" | awk '$1 == "99%" { print $2 }')" "$(echo "$out" | grep -E 'Non-2xx|Socket errors' | tr '\n' ' ' || true)"
}
# The front's first deep read reads the whole ordered board: timed alone.
first=$(date +%s%N)
curl -s -o /dev/null "${url}api/v1/board?limit=100&offset=50000"
echo "   first deep read (the front reads the whole order): $(( ($(date +%s%N) - first) / 1000000 )) ms"
for path in "api/v1/board" "api/v1/board?limit=100&offset=50000" "" "players/$(psql_as -t -A -c "SELECT tag FROM players LIMIT 1")"; do
    read_figure 8 "$path"
done
for offset in 50000 99000; do read_figure 16 "api/v1/board?limit=100&offset=$offset"; done
# Changes of the board, each its own transaction as a verdict is: one
# player's row moved (the triggers bump the version and log the change).
cat >"$work/move.sql" <<SQL
\\set p random(1, $players)
UPDATE board SET score = score + 1 WHERE player = (SELECT min(id) FROM players) + :p - 1;
SQL
(cd "$work" && pgbench -n -c 8 -j 2 -T "$seconds" -l -f move.sql "$database" >pgbench.out 2>&1) || cat "$work/pgbench.out"
cat "$work"/pgbench_log.* | awk '{ print $3 / 1000 }' | sort -n | awk -v tps="$(sed -n 's/^tps = \([0-9.]*\).*/\1/p' "$work/pgbench.out")" '
    { t[NR] = $1 } END { printf "   board changes, 8 clients: %s a second, p50 %.2f ms, p99 %.2f ms\n", tps, t[int(NR * 0.5)], t[int(NR * 0.99)] }'
# Deep reads while the board changes 100 times a second (verdicts landing
# meanwhile): each change makes the front patch its order before it answers.
(cd "$work" && pgbench -n -c 2 -j 1 -R 100 -T $((seconds + 2)) -f move.sql "$database" >/dev/null 2>&1) &
changer=$!
read_figure 16 "api/v1/board?limit=100&offset=50000" ", 100 changes/s"
wait "$changer" || true
fi
