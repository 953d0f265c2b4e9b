#!/bin/bash
# End to end: the real game in a real X server, played with real input, from
# the title through a stage to the game over, the name entry and the board,
# back to the title and out with Esc. Checks each screen by its pixels, the
# ranking file afterwards and the exit status. Skips (status 77) when Xvfb,
# xdotool or xwd are missing.
#   e2e.sh GAME_PROGRAM XWD_PIXEL
set -u
GAME=$(realpath "$1")
XWD_PIXEL=$(realpath "$2")
# shellcheck source=tests/quality/game_driver.sh
source "$(dirname "$0")/game_driver.sh"

require_x_tools
start_xvfb
make_game_folder
started=$(date +%s)
start_game
wait_window
wait_for title_shown 20

# A second copy ends at once with status -1 and leaves the first one running.
# (Its line goes to a file: with stderr to no reader it would show a box too.)
(cd "$WORK" && XDG_RUNTIME_DIR="$WORK/run" SDL_AUDIODRIVER=dummy timeout 20 "$GAME" >/dev/null 2>"$WORK/second.log")
second=$?
[ $second = 255 ] || fail "a second copy ended with status $second, not 255 (-1)"
game_running || fail "the first copy ended when a second one started"

play_to_name_entry
echo "e2e: name entry after $(($(date +%s) - started)) s"
xdotool type --delay 100 'テスト'
press Return
wait_for board_shown 20
wait_for board_button_ready 120
echo "e2e: board faded in after $(($(date +%s) - started)) s"
click 850 52
wait_for title_shown 20
peak=$(sed -n 's/^VmHWM: *//p' "/proc/$GAME_PID/status")
press Escape
wait_game_exit 20
[ "$GAME_STATUS" = 0 ] || fail "the game ended with status $GAME_STATUS after Esc, not 0"

# The ranking: the prepared rows with the new one inserted above every row
# whose score it reaches, the old tenth row gone, every line ending in CR LF.
name=$(printf '\x83\x65\x83\x58\x83\x67')  # テスト in Shift-JIS
line=$(LC_ALL=C grep -a "^$name " "$WORK/ranking/ranking.txt" | tr -d '\r')
[ -n "$line" ] || fail "the ranking file has no row for the name テスト"
score=${line##* }
expected=()
placed=0
for row in "${PREPARED_ROWS[@]}"; do
  if [ $placed = 0 ] && [ "$score" -ge "${row##* }" ]; then expected+=("$name $score"); placed=1; fi
  expected+=("$row")
done
printf '%s\r\n' "${expected[@]:0:10}" >"$WORK/expected-ranking.txt"
cmp -s "$WORK/expected-ranking.txt" "$WORK/ranking/ranking.txt" ||
  fail "the ranking file is not the prepared one with テスト $score inserted"
echo "e2e: passed in $(($(date +%s) - started)) s; saved テスト with $score points; peak resident memory ${peak:-?}"
