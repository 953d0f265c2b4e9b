#!/bin/bash
# The board's bold Mincho texts drawn by the Windows edition under Wine
# against the Linux build's, in Xvfb (software renderer on both): the
# board's heading "ランキング" (from the title's ランキング button) and the
# name entry's texts ("ランキング入りです", the prompt, "ENTERで決定") must
# be the same pixels. SDL_ttf shapes with HarfBuzz on both; without it the
# Windows texts came out wider. The right edge of each text is printed.
#   text.sh LINUX_GAME XWD_PIXEL WINDOWS_FOLDER
set -u
LINUX_GAME=$(realpath "$1")
XWD_PIXEL=$(realpath "$2")
STAGE=$(realpath "$3")
GAME=$LINUX_GAME
# shellcheck source=tests/quality/game_driver.sh
source "$(dirname "$0")/../quality/game_driver.sh"

require_x_tools
[ -f "$STAGE/varnholt.exe" ] || fail "no varnholt.exe in $STAGE"
start_xvfb
RESULTS=$(mktemp -d /tmp/varnholt-windows-XXXXXX)

# The boxes compared: the heading above the board's first row and left of
# its button; the name entry's heading and prompt above its field, and the
# line below it.
HEADING_BOX=(200 0 770 95)
ENTRY_PROMPT_BOX=(0 60 950 285)
ENTRY_ENTER_BOX=(0 345 950 460)

# The board, then the name entry, dumped into RESULTS as NAME-board.xwd and
# NAME-entry.xwd; the title's wait is longer under Wine.
dump_texts() {
  local name=$1 title_seconds=$2
  start_game env SDL_RENDER_DRIVER=software
  wait_window
  wait_for title_shown "$title_seconds"
  click 560 315
  wait_for board_shown 20
  dump_window
  cp "$WORK/screen.xwd" "$RESULTS/$name-board.xwd"
  kill "$GAME_PID" 2>/dev/null
  wait_game_exit 30
  start_game env SDL_RENDER_DRIVER=software
  play_to_name_entry "$title_seconds" 30
  cp "$WORK/screen.xwd" "$RESULTS/$name-entry.xwd"
  kill "$GAME_PID" 2>/dev/null
  wait_game_exit 30
}

# right_edge DUMP X1 Y1 X2 Y2: the rightmost column of the box with a white
# pixel (the texts are white), or none.
right_edge() {
  local dump=$1 low=$2 top=$3 high=$4 bottom=$5 middle
  [ "$("$XWD_PIXEL" "$dump" count "$low" "$top" "$high" "$bottom" FFFFFF)" -gt 0 ] || { echo none; return; }
  while [ $((high - low)) -gt 1 ]; do
    middle=$(((low + high) / 2))
    if [ "$("$XWD_PIXEL" "$dump" count "$middle" "$top" "$high" "$bottom" FFFFFF)" -gt 0 ]; then
      low=$middle
    else
      high=$middle
    fi
  done
  echo "$low"
}

# compare WHAT LINUX_DUMP WINDOWS_DUMP X1 Y1 X2 Y2
compare() {
  local what=$1 linux=$2 windows=$3 differ
  shift 3
  differ=$("$XWD_PIXEL" "$windows" diff "$linux" "$@") || fail "$what: the dumps cannot be compared"
  echo "$what ($1,$2)-($3,$4): pixels that differ: $differ; right edge on Linux $(right_edge "$linux" "$@")," \
    "on Windows $(right_edge "$windows" "$@")"
  [ "$differ" = 0 ] || FAILED="$FAILED; $what"
}

make_game_folder
dump_texts linux 20
rm -rf "$WORK"

# shellcheck source=tests/windows/wine_driver.sh
source "$(dirname "$0")/wine_driver.sh"
trap 'windows_cleanup; rm -rf "$RESULTS"' EXIT
require_wine
wine_start_prefix
make_windows_folder "$STAGE"
dump_texts windows 60

FAILED=""
compare "the board's heading" "$RESULTS/linux-board.xwd" "$RESULTS/windows-board.xwd" "${HEADING_BOX[@]}"
compare "the name entry's heading and prompt" "$RESULTS/linux-entry.xwd" "$RESULTS/windows-entry.xwd" \
  "${ENTRY_PROMPT_BOX[@]}"
compare "the name entry's ENTERで決定" "$RESULTS/linux-entry.xwd" "$RESULTS/windows-entry.xwd" "${ENTRY_ENTER_BOX[@]}"
[ -z "$FAILED" ] || fail "the Windows edition draws otherwise than Linux${FAILED}"
