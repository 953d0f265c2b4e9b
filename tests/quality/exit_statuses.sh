#!/bin/bash
# Every row of the exit-status table, against the real program: each case
# brings about the row's situation and expects the row's status, as --help
# prints the table. The case "rows" holds the cases to the table itself: a
# row that --help lists and no case here tries (or a case for no row) fails.
#   exit_statuses.sh GAME_PROGRAM XWD_PIXEL RANKING_BINARY TEMPLATE_CLUSTER REPLAY_MAKER CASE
# CASE is ACTION:STATUS as --help lists them ("game" for the game's own rows,
# else the option: "--verify:4"), or "rows". Cases that need an X server or
# the world ranking's service skip (77) without them.
set -u
GAME=$(realpath "$1")
XWD_PIXEL=$(realpath "$2")
export RANKING_BINARY=$3
export RANKING_TEMPLATE=$4
REPLAY_MAKER=$5
case_name=$6
# shellcheck source=tests/quality/game_driver.sh
source "$(dirname "$0")/game_driver.sh"
REPLAYS="$SOURCE_DIR/tests/replays"

# Every case this script knows, one per row of the table on Linux.
CASES="game:0 game:1 game:2 game:3 game:255 --replay:0 --replay:1 --replay:2 --verify:0 --verify:4 --verify:1
  --verify:2 --submit:0 --submit:4 --submit:2 --submit:5"

# The table's rows as --help prints them: "ACTION:STATUS", one a line.
table_rows() {
  "$GAME" --help | awk '
    /^Exit status:/ { action = "game"; next }
    /^With --[a-z]+:/ { action = $2; sub(":", "", action); next }
    action != "" && /^  [0-9]+ / { print action ":" $1 }'
}

# run_game EXPECTED ARGS...: the program in the game folder on the dummy
# video driver (with NO_DISPLAY=1: with no display at all), waited for;
# fails unless it ends with EXPECTED.
run_game() {
  local expected=$1
  shift
  local display=(SDL_VIDEODRIVER=dummy)
  [ "${NO_DISPLAY:-0}" = 1 ] && display=(-u SDL_VIDEODRIVER -u DISPLAY -u WAYLAND_DISPLAY)
  (cd "$WORK" && env "${display[@]}" SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR="$WORK/run" \
     XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
     timeout 120 "$GAME" "$@") >"$WORK/out.log" 2>"$WORK/game.log"
  local status=$?
  [ "$status" = "$expected" ] ||
    fail "$case_name: $* ended with $status, not $expected; it printed: $(head -c 600 "$WORK/out.log" "$WORK/game.log")"
  echo "$case_name: $* ended with $status: $(head -c 200 "$WORK/out.log" "$WORK/game.log" | tr '\n' ' ')"
}

# A replay that plays as it was recorded but whose header claims another
# score: the run departs from what it says (the header's score is an i32 at
# byte 22, after the magic, the format, "1.0" and the date).
departed_replay() {
  cp "$REPLAYS/esc-mid-stage.replay" "$WORK/departed.replay"
  printf '\x64\x00\x00\x00' | dd of="$WORK/departed.replay" bs=1 seek=22 conv=notrunc status=none
}

# The world ranking's service on 127.0.0.1 with its own PostgreSQL, named in
# the player's settings.
start_service() {
  [ -x "$RANKING_BINARY" ] && [ -d "$RANKING_TEMPLATE" ] || skip "the world ranking's service is not built here"
  chmod 711 "$WORK"
  DB="$WORK/db"
  trap '"$SOURCE_DIR/tools/ranking-server.sh" stop "$DB" >/dev/null 2>&1; cleanup' EXIT
  local url
  url=$("$SOURCE_DIR/tools/ranking-server.sh" start "$DB" --listen 127.0.0.1:0 --workers 1 | tail -n 1)
  case "$url" in http://127.0.0.1:*) ;; *) fail "the service did not start: $url" ;; esac
  mkdir -p "$WORK/config/varnholt"
  printf '[world]\nserver = %s\n' "$url" >"$WORK/config/varnholt/settings.ini"
  URL=${url%/}
}

# A run the board takes: the scripted game's, seeded from a ticket the
# service issued to this player's key. Sets TICKETED to its replay.
ticketed_replay() {
  local key
  key=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
  mkdir -p "$WORK/data/varnholt"
  (umask 077 && printf '%s\n' "$key" >"$WORK/data/varnholt/player.key")
  ticketed_run "$URL" "$key"
}

make_game_folder
printf 'not a replay\n' >"$WORK/text.replay"
case $case_name in
rows)
  # shellcheck disable=SC2086
  listed=$(printf '%s\n' $CASES | sort)
  table=$(table_rows | sort -u)
  [ "$listed" = "$table" ] || fail "the table's rows and this script's cases differ: $(diff <(echo "$table") <(echo "$listed"))"
  echo "rows: every row of the table has its case: $(echo "$table" | tr '\n' ' ')"
  ;;
game:0) run_game 0 --version && run_game 0 --help ;;
game:1)
  rm "$WORK/ranking/ranking.txt"
  run_game 1
  ;;
game:2) run_game 2 --no-such-option ;;
game:3)
  require_x_tools
  start_xvfb
  start_game
  wait_window
  wait_for title_shown 20
  kill -KILL "$XVFB_PID"
  wait "$XVFB_PID" 2>/dev/null
  XVFB_PID=""
  wait_game_exit 20
  expect_status 3
  echo "$case_name: the X server killed under the game: status 3"
  ;;
game:255) NO_DISPLAY=1 run_game 255 ;;
--replay:0) run_game 0 --replay "$REPLAYS/esc-mid-stage.replay" ;;
--replay:1) departed_replay && run_game 1 --replay "$WORK/departed.replay" ;;
--replay:2) run_game 2 --replay "$WORK/text.replay" ;;
--verify:0) run_game 0 --verify "$REPLAYS/three-stages.replay" ;;
--verify:4) run_game 4 --verify "$REPLAYS/format-1/lose-stage-1.replay" ;;
--verify:1) departed_replay && run_game 1 --verify "$WORK/departed.replay" ;;
--verify:2) run_game 2 --verify "$WORK/text.replay" ;;
--submit:0) start_service && ticketed_replay && run_game 0 --submit "$TICKETED" ;;
--submit:4) start_service && run_game 4 --submit "$REPLAYS/format-1/lose-stage-1.replay" ;;
--submit:2) run_game 2 --submit "$WORK/no-such.replay" ;;
--submit:5) run_game 5 --submit "$REPLAYS/three-stages.replay" ;;
*)
  echo "unknown case $case_name"
  exit 2
  ;;
esac
