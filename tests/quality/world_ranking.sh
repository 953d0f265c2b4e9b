#!/bin/bash
# The game's side of the world ranking against the real service and its real
# PostgreSQL (tools/ranking-server.sh): `varnholt --submit` of a run without
# a ticket (the golden replay, eligible for the game's own verifier) is
# told why the world board does not take it, and the real game, started
# with the server down, keeps a run played with a ticket of its player in
# replays/outbox/ with one line on stderr, then sends it at the next start
# once the server is up, where it is accepted, and keeps three run tickets
# fetched meanwhile beside the key. Skips (77) without Xvfb.
#   world_ranking.sh GAME_PROGRAM RANKING_BINARY TEMPLATE_CLUSTER XWD_PIXEL REPLAY_MAKER
set -u
GAME=$(realpath "$1")
export RANKING_BINARY=$2
export RANKING_TEMPLATE=$3
XWD_PIXEL=$(realpath "$4")
REPLAY_MAKER=$(realpath "$5")
# shellcheck source=tests/quality/game_driver.sh
source "$(dirname "$0")/game_driver.sh"
SCRIPT="$SOURCE_DIR/tools/ranking-server.sh"
REPLAY="$SOURCE_DIR/tests/replays/three-stages.replay"

require_x_tools
make_game_folder
chmod 711 "$WORK"
DB="$WORK/db"
stop_server() { "$SCRIPT" stop "$DB" >/dev/null 2>&1; }
trap 'stop_server; cleanup' EXIT
export XDG_DATA_HOME="$WORK/data" XDG_CONFIG_HOME="$WORK/config"
url=$("$SCRIPT" start "$DB" --listen 127.0.0.1:0 --workers 1 | tail -n 1)
case "$url" in http://127.0.0.1:*) ;; *) fail "the service did not start: $url" ;; esac
mkdir -p "$WORK/config/varnholt"
printf '[world]\nserver = %s\n' "$url" >"$WORK/config/varnholt/settings.ini"

# --submit of a run without a ticket: eligible here, and the server says why
# its board does not take it.
"$GAME" --verify "$REPLAY" >/dev/null 2>&1
verified=$?
[ $verified = 0 ] || fail "--verify of the golden replay ended with $verified"
out=$(timeout 150 "$GAME" --submit "$REPLAY" 2>"$WORK/submit.err")
submitted=$?
[ $submitted = 4 ] && [ "$out" = "refused: no ticket" ] ||
  fail "--submit of a run without a ticket: status $submitted, '$out' $(cat "$WORK/submit.err")"
[ "$(stat -c %a "$WORK/data/varnholt/player.key")" = 600 ] || fail "the player key is not mode 0600"
echo "world_ranking: --submit said '$out' (status $submitted)"

# A run the scripted game played with a ticket issued to this player's key,
# as a saved replay waiting in the outbox: the server down at the game's
# start, then up at the next one.
ticketed_run "$url" "$(head -c 32 "$WORK/data/varnholt/player.key")"
REPLAY=$TICKETED
port=${url%/}
port=${port##*:}
stop_server
mkdir -p "$WORK/replays/outbox"
cp "$REPLAY" "$WORK/replays/outbox/20261216-084113-56700.replay"
start_xvfb
start_game
wait_window
wait_for title_shown 20
for _ in $(seq 100); do grep -q "wait in the outbox" "$WORK/game.log" && break; sleep 0.1; done
press Escape
wait_game_exit 20
[ "$(grep -c 'world ranking' "$WORK/game.log")" = 1 ] || fail "not one line for the failure: $(cat "$WORK/game.log")"
[ -f "$WORK/replays/outbox/20261216-084113-56700.replay" ] || fail "the replay left the outbox with the server down"

url=$("$SCRIPT" start "$DB" --listen "127.0.0.1:$port" --workers 1 | tail -n 1)
url=${url%/}
start_game
wait_window
for _ in $(seq 200); do [ -z "$(ls "$WORK/replays/outbox")" ] && break; sleep 0.1; done
# Three run tickets fetched in the background meanwhile, beside the key.
tickets=$WORK/data/varnholt/tickets
for _ in $(seq 100); do [ "$(wc -l <"$tickets" 2>/dev/null)" = 3 ] && break; sleep 0.1; done
press Escape
wait_game_exit 20
[ -z "$(ls "$WORK/replays/outbox")" ] || fail "the outbox was not emptied with the server up: $(cat "$WORK/game.log")"
grep -q 'world ranking' "$WORK/game.log" && fail "a failure line with the server up: $(cat "$WORK/game.log")"
[ "$(wc -l <"$tickets" 2>/dev/null)" = 3 ] || fail "no three tickets kept with the server up: $(cat "$tickets" 2>&1)"
[ "$(stat -c %a "$tickets")" = 600 ] || fail "the tickets file is not mode 0600"
id=$(sha256sum "$REPLAY" | cut -d' ' -f1)
status=$(curl -s "$url/api/v1/runs/$id")
case "$status" in *'"status":"'*) ;; *) fail "the server does not know the run sent: $status" ;; esac
for _ in $(seq 100); do curl -s "$url/api/v1/board" | grep -q "$id" && break; sleep 0.2; done
curl -s "$url/api/v1/board" | grep -q "$id" || fail "the run sent is not on the board"
echo "world_ranking: passed; the outbox's run on the server: $status"

# A run of the real game with the server up: the S key seeds it from one of
# the tickets kept, its replay names that ticket, the file drops it, and the
# server takes the run.
before=$(cut -d' ' -f1 "$tickets")
start_game
play_into_a_stage
press Escape  # the game ends, and the run's replay is written
wait_game_exit 20
run=$(ls -t "$WORK"/replays/*.replay | head -n 1)
named=$(python3 - "$run" <<'PY'
import struct, sys
b = open(sys.argv[1], 'rb').read()
at = 10 + 1 + b[10] + 8 + 12      # magic, format, game version, date, score, stages, frames
at += 1 + b[at]                   # name
at += 2 + struct.unpack('<H', b[at:at + 2])[0]  # ranking
print(struct.unpack('<H', b[8:10])[0], b[at + 1:at + 1 + b[at]].decode())
PY
)
[ "${named%% *}" = 3 ] || fail "the run's replay is not of format 3: $named"
grep -qx "${named#* }" <<<"$before" || fail "the run names ${named#* }, none of the tickets kept: $before"
grep -q "${named#* }" "$tickets" && fail "the ticket taken is still in the file"
out=$(timeout 150 "$GAME" --submit "$run" 2>"$WORK/submit.err")
[[ "$out" == "accepted: world rank "* ]] || fail "--submit of the ticketed run: '$out' $(cat "$WORK/submit.err")"
echo "world_ranking: the real game's ticketed run: $out"
