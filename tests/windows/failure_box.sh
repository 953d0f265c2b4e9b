#!/bin/bash
# A failure of the Windows edition under Wine, in Xvfb, both ways a player
# meets it, with a ranking file that cannot be read (a folder in its place):
#   - started as Explorer starts it (no console, no standard handles), the
#     game shows its one line in a message box: the box's window is found
#     among the X server's windows, its text read through Windows' own window
#     calls is that line (its path written with '\', as every path a message
#     names on Windows), and the game ends with status 1 once it is closed;
#   - started with stderr to a file, the line goes there and no box shows.
#   failure_box.sh WINDOWS_FOLDER
set -u
STAGE=$(realpath "$1")
GAME=""
XWD_PIXEL=/bin/false  # no pixels are read
# shellcheck source=tests/quality/game_driver.sh
source "$(dirname "$0")/../quality/game_driver.sh"
# shellcheck source=tests/windows/wine_driver.sh
source "$(dirname "$0")/wine_driver.sh"

require_x_tools
command -v xwininfo >/dev/null || skip "xwininfo is missing (Debian package x11-utils)"
require_wine
[ -f "$STAGE/varnholt.exe" ] || fail "no varnholt.exe in $STAGE"
start_xvfb
wine_start_prefix
make_windows_folder "$STAGE"
build_window_text
rm -f "$WORK/ranking/ranking.txt"
mkdir "$WORK/ranking/ranking.txt"

# The X windows named Varnholt other than the game's own 950 by 600 one.
box_windows() { xwininfo -root -children 2>/dev/null | awk '/ "Varnholt": / && !/ 950x600\+/ { print $1 }'; }

(cd "$WORK" && exec env SDL_AUDIODRIVER=dummy "$WINE" "$WORK/window_text.exe" start "$(windows_path "$GAME")") \
  >"$WORK/game.log" 2>&1 &
GAME_PID=$!
text=""
for _ in $(seq 1 120); do
  game_running || break
  text=$(window_text read Varnholt) && [ -n "$text" ] && break
  sleep 0.5
done
[ -n "$text" ] || fail "started as Explorer starts it, the game showed no message box (it printed: $(cat "$WORK/game.log"))"
box=$(box_windows | head -n 1)
[ -n "$box" ] || fail "the box has no window among the X server's: $(xwininfo -root -children | grep Varnholt)"
line=$(echo "$text" | grep '^Varnholt: ')
case $line in
  'Varnholt: the ranking file ranking\ranking.txt cannot be read: '?*) ;;
  *) fail "the box says: $text" ;;
esac
game_running || fail "the game ended while its box still showed"
window_text press Varnholt || fail "the box's button cannot be pressed"
wait_game_exit 30
expect_status 1
[ -s "$WORK/game.log" ] && fail "with no console, the game still wrote: $(cat "$WORK/game.log")"
echo "no console: a box (X window $box) said \"$line\"; status 1 once it was closed"

# With stderr to a file: the one line there, no box.
start_game
wait_game_exit 30
case_name="stderr to a file" expect_status 1
case_name="stderr to a file" expect_one_line
grep -qF 'ranking\ranking.txt' "$WORK/game.log" || fail "the line names the ranking file otherwise: $(cat "$WORK/game.log")"
[ -z "$(box_windows)" ] || fail "with stderr to a file a box showed as well"
echo "stderr to a file: \"$(cat "$WORK/game.log")\", status 1, no box"
