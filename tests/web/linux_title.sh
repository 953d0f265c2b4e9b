#!/bin/bash
# The Linux build's title, for the browser edition's pixel test: the real
# game in Xvfb (as the end-to-end test starts it, the shipped ranking in
# place as the browser edition's first start has it), drawn by SDL's
# software renderer; COUNT window dumps, a quarter of a second apart, into
# OUT/0.xwd, OUT/1.xwd... Skips (77) without Xvfb, xdotool or xwd.
# The mouse (and so the crosshair) is at X, Y of the picture.
#   tests/web/linux_title.sh GAME XWD_PIXEL OUT COUNT X Y
set -u
GAME=$(realpath "$1")
XWD_PIXEL=$(realpath "$2")
out=$3
count=$4
X=$5
Y=$6
# shellcheck source=tests/quality/game_driver.sh
source "$(dirname "$0")/../quality/game_driver.sh"

require_x_tools
start_xvfb
make_game_folder
cp "$SOURCE_DIR/ranking/default-ranking.txt" "$WORK/ranking/ranking.txt"
start_game SDL_RENDER_DRIVER=software
wait_window
wait_for title_shown 30
# The crosshair where the browser's test puts it.
xdotool mousemove --window "$WIN" "$X" "$Y"
sleep 0.5
mkdir -p "$out"
for i in $(seq 0 $((count - 1))); do
  dump_window || fail "no dump of the title"
  cp "$WORK/screen.xwd" "$out/$i.xwd"
  sleep 0.25
done
press Escape
wait_game_exit 20
