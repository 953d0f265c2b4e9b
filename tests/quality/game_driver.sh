# shellcheck shell=bash
# Drives the real game in a real X server: sourced by the end-to-end test and
# the outside-failure tests. Starts Xvfb, makes a game folder with the assets
# and a prepared ranking, starts the game, and looks at its window through
# window dumps (xwd) and the xwd_pixel reader. Every wait polls what the
# window shows, with a time limit.
#
# The caller sets GAME (the program) and XWD_PIXEL (the reader) first.

DRIVER_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
SOURCE_DIR=$(cd "$DRIVER_DIR/../.." && pwd)
# shellcheck source=tools/xvfb.sh
source "$SOURCE_DIR/tools/xvfb.sh"
GAME_PID=""
WORK=""
WIN=""
KEEP_WORK=0

# The prepared ranking: the tenth row has 0, so any score enters it.
PREPARED_ROWS=("A 500" "B 400" "C 300" "D 200" "E 100" "F 50" "G 40" "H 30" "I 20" "J 0")

skip() {
  echo "SKIP: $*"
  exit 77
}

fail() {
  echo "FAIL: $*"
  KEEP_WORK=1
  if [ -n "$WIN" ] && [ -n "$WORK" ]; then xwd -silent -id "$WIN" >"$WORK/last-screen.xwd" 2>/dev/null; fi
  [ -n "$XVFB_PID" ] && echo "the X server: $(xvfb_describe)"
  [ -n "$WORK" ] && echo "evidence kept in $WORK (game.log, last-screen.xwd)"
  exit 1
}

cleanup() {
  [ -n "$GAME_PID" ] && kill -KILL "$GAME_PID" 2>/dev/null
  xvfb_stop
  for mount in "${MOUNTS[@]}"; do umount "$mount" 2>/dev/null; done
  if [ "$KEEP_WORK" = 0 ] && [ -n "$WORK" ]; then
    chmod -R u+rwX "$WORK" 2>/dev/null
    rm -rf "$WORK"
  fi
}
MOUNTS=()
GAME_ARGS=()
# The cleanup runs however the test ends: a signal ends it through exit.
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

require_x_tools() {
  local tool
  for tool in Xvfb xdotool xwd; do
    command -v "$tool" >/dev/null || skip "$tool is missing (Debian packages xvfb, xdotool, x11-apps)"
  done
}

# start_xvfb [WIDTHxHEIGHT [Xvfb options...]]: 1280x800 unless told.
start_xvfb() {
  xvfb_start "$@" >/dev/null || fail "Xvfb did not start"
}

# A game folder that anyone may read: the assets, ranking/ with the prepared
# ranking, and a settings folder and a runtime folder of its own, so that
# tests running side by side do not meet at the single-instance lock and
# never touch the player's own settings.
make_game_folder() {
  WORK=$(mktemp -d /tmp/varnholt-quality-XXXXXX)
  chmod 755 "$WORK"
  cp -r "$SOURCE_DIR/img" "$SOURCE_DIR/sound" "$WORK/"
  mkdir -p "$WORK/ranking" "$WORK/run" "$WORK/config"
  chmod 777 "$WORK/run" "$WORK/config"
  printf '%s\r\n' "${PREPARED_ROWS[@]}" >"$WORK/ranking/ranking.txt"
  cp "$WORK/ranking/ranking.txt" "$WORK/prepared-ranking.txt"
}

# start_game [command prefix...]: the game in the folder, silent, in the
# background, with its settings in the folder too. A prefix runs it as
# another user, for instance; GAME_ARGS holds options for the game.
start_game() {
  (cd "$WORK" && exec env SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR="$WORK/run" XDG_CONFIG_HOME="$WORK/config" \
     ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$@" "$GAME" "${GAME_ARGS[@]}") >"$WORK/game.log" 2>&1 &
  GAME_PID=$!
}

game_running() { kill -0 "$GAME_PID" 2>/dev/null; }

# The game's stderr must be exactly one line starting "Varnholt: ". Failures
# name the caller's case ($case_name) where it has one.
expect_one_line() {
  local lines
  lines=$(grep -vc '^$' "$WORK/game.log")
  [ "$lines" = 1 ] || fail "${case_name:-game}: expected one line on stderr, got $lines: $(head -c 600 "$WORK/game.log")"
  grep -q '^Varnholt: ' "$WORK/game.log" || fail "${case_name:-game}: the line does not name the game: $(cat "$WORK/game.log")"
}

# expect_status N: the status wait_game_exit saw.
expect_status() {
  [ "$GAME_STATUS" = "$1" ] || fail "${case_name:-game}: status $GAME_STATUS, not $1; it printed: $(head -c 600 "$WORK/game.log")"
}

# Waits for the game to end; sets GAME_STATUS. Fails after `seconds`.
wait_game_exit() {
  local seconds=$1 waited=0
  while game_running; do
    waited=$((waited + 1))
    [ $waited -gt $((seconds * 10)) ] && fail "the game did not end within $seconds s (it hangs); it printed: $(head -c 400 "$WORK/game.log")"
    sleep 0.1
  done
  wait "$GAME_PID"
  GAME_STATUS=$?  # read by the caller
  export GAME_STATUS
  GAME_PID=""
}

wait_window() {
  local waited=0
  WIN=""
  while [ -z "$WIN" ]; do
    game_running || fail "the game ended before its window opened: $(cat "$WORK/game.log")"
    WIN=$(xdotool search --name '^Varnholt$' 2>/dev/null | head -n 1)
    waited=$((waited + 1))
    [ $waited -gt 200 ] && fail "no window named Varnholt within 20 s"
    [ -z "$WIN" ] && sleep 0.1
  done
}

# Pixel checks on a fresh dump of the window (950 by 600, like the picture).
dump_window() { xwd -silent -id "$WIN" >"$WORK/screen.xwd" 2>/dev/null; }
pixel() { "$XWD_PIXEL" "$WORK/screen.xwd" pixel "$1" "$2"; }
count() { "$XWD_PIXEL" "$WORK/screen.xwd" count "$@"; }

# The screens, each by a few fixed pixels.
title_shown() { [ "$(count 0 130 950 210 84D600)" -gt 500 ]; }          # green "Varnholt"
tutorial_shown() { [ "$(count 0 30 950 120 0F9B87)" -gt 1000 ]; }       # teal "チュートリアル"
stage_shown() { [ "$(pixel 900 300)" = FFFFFF ] && [ "$(pixel 10 595)" = FFFF00 ]; }  # side panel, weapon 1 box
game_over_shown() { [ "$(count 0 340 950 380 FF00FF)" -gt 100 ]; }      # magenta "Aでランキング"
name_entry_shown() { [ "$(pixel 375 300)" = FFFFFF ] && [ "$(pixel 380 295)" = 050505 ]; }  # the field's box on the band
board_button_ready() { [ "$(pixel 780 60)" = FFFFFF ] && [ "$(pixel 5 300)" = 050505 ]; }   # opaque "タイトルへ" box
board_shown() { [ "$(pixel 5 300)" = 050505 ] && [ "$(pixel 475 5)" != 000000 ]; }        # band, white top

# wait_for SCREEN SECONDS: polls until the screen shows.
wait_for() {
  local screen=$1 seconds=$2 waited=0
  while :; do
    game_running || fail "the game ended while waiting for: $screen (log: $(cat "$WORK/game.log"))"
    if dump_window && "$screen"; then return 0; fi
    waited=$((waited + 1))
    [ $waited -gt $((seconds * 4)) ] && fail "not shown within $seconds s: $screen"
    sleep 0.25
  done
}

click() {
  xdotool mousemove --window "$WIN" "$1" "$2"
  sleep 0.1
  xdotool click 1
}

press() { xdotool key "$1"; }

# From the title into a stage, where a run is being taped: "スタート", S and
# the banner. The waits for the title and the stage (seconds, default 20
# each) are longer under Wine, whose first start in a prefix is slow.
play_into_a_stage() {
  local title_seconds=${1:-20} stage_seconds=${2:-20}
  wait_window
  wait_for title_shown "$title_seconds"
  local tries=0
  until tutorial_shown; do
    tries=$((tries + 1))
    [ $tries -gt 5 ] && fail "clicking スタート did not open the tutorial"
    click 360 315
    sleep 0.5
    dump_window
  done
  press s
  wait_for stage_shown "$stage_seconds"
}

# From the title to the name entry: into a stage, a few shots at the sky,
# then the enemies are left to grow and hit until the game is over; A.
# The waits for the title and the stage as for play_into_a_stage.
play_to_name_entry() {
  play_into_a_stage "$@"
  for _ in 1 2 3; do click 780 20; sleep 0.2; done
  wait_for game_over_shown 240
  press a
  wait_for name_entry_shown 20
}

# ticketed_run SERVER_URL KEY: a run the scripted game (REPLAY_MAKER, set by
# the caller) played with a ticket the world ranking's service at
# SERVER_URL issued to the player KEY. Sets TICKETED to its replay's path.
ticketed_run() {
  local answer ticket seed
  answer=$(curl -s -X POST -H "X-Varnholt-Player: $2" "${1%/}/api/v1/tickets")
  ticket=$(sed -n 's/.*"ticket":"\([0-9a-f]*\)".*/\1/p' <<<"$answer")
  seed=$(sed -n 's/.*"seed":"\([0-9a-f]*\)".*/\1/p' <<<"$answer")
  [ ${#ticket} = 32 ] && [ ${#seed} = 32 ] || fail "no ticket from the service: $answer"
  mkdir -p "$WORK/maker/ranking"
  cp "$SOURCE_DIR/ranking/default-ranking.txt" "$WORK/maker/ranking/ranking.txt"
  TICKETED=$("$REPLAY_MAKER" "$WORK/maker" 100 "$ticket" "$seed") || fail "the scripted game wrote no replay"
}
