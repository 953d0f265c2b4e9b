#!/bin/bash
# Takes the screenshots that the AppStream metadata shows, from the real game
# in Xvfb: the title, a stage a few seconds in, and the ranking board with
# the shipped ranking. Writes PNGs of the 950 by 600 window.
#   tools/take-screenshots.sh BUILD_DIR [OUT_DIR]   (OUT_DIR: dist/screenshots)
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)
GAME=$(realpath "$1/varnholt")
XWD_PIXEL=$(realpath "$1/tests/quality/xwd_pixel")
OUT=$(realpath -m "${2:-$ROOT/dist/screenshots}")
# shellcheck source=tests/quality/game_driver.sh
source "$ROOT/tests/quality/game_driver.sh"

command -v convert >/dev/null || skip "convert is missing (Debian package imagemagick)"
require_x_tools
mkdir -p "$OUT"
save() { convert "xwd:$WORK/screen.xwd" -strip -define png:exclude-chunks=date,time "png:$OUT/$1.png"; echo "$OUT/$1.png"; }

start_xvfb
make_game_folder
cp "$SOURCE_DIR/ranking/default-ranking.txt" "$WORK/ranking/ranking.txt"
start_game
wait_window
wait_for title_shown 20
sleep 2  # a few bubbles drift up
dump_window && save title

click 360 315
wait_for tutorial_shown 10
press s
wait_for stage_shown 20
xdotool mousemove --window "$WIN" 430 330
sleep 7  # soldiers come into the field and grow
click 430 330
sleep 0.2
dump_window && save stage

press Escape
wait_game_exit 20
start_game
wait_window
wait_for title_shown 20
click 600 315
wait_for board_button_ready 30
xdotool mousemove --window "$WIN" 880 330
sleep 0.3
dump_window && save ranking
press Escape
wait_game_exit 20
