#!/bin/bash
# The Windows edition in folders named in Japanese, under Wine in Xvfb; every
# path the game makes there meets Windows through its wide-character calls:
#   - a player whose user folder is C:\users\プレイヤー installs the game
#     silently (/S) into C:\ゲーム\ヴァルンホルト; the installed game reads
#     the ranking in that user's %APPDATA%\Varnholt, saves a name played
#     into it there, and keeps the run's replay there, which verifies on the
#     Linux build;
#   - the portable zip unpacked into a folder named 遊び場 keeps its ranking
#     and the run's replay beside its exe.
#   folders.sh LINUX_GAME XWD_PIXEL SETUP_EXE ZIP
set -u
LINUX_GAME=$(realpath "$1")
XWD_PIXEL=$(realpath "$2")
SETUP=$(realpath "$3")
ZIP=$(realpath "$4")
# shellcheck source=tests/quality/game_driver.sh
source "$(dirname "$0")/../quality/game_driver.sh"
# shellcheck source=tests/windows/wine_driver.sh
source "$(dirname "$0")/wine_driver.sh"

require_x_tools
require_wine
command -v unzip >/dev/null || skip "unzip is missing (Debian package unzip)"
start_xvfb
# Wine reads names from this side (USER, the command line) in the locale's
# character set, and names the user folder after USER when it makes the
# prefix.
export LC_ALL=C.UTF-8
export USER=プレイヤー
wine_start_prefix
WORK=$(mktemp -d /tmp/varnholt-folders-XXXXXX)
drive=$WINEPREFIX/drive_c
appdata=$drive/users/$USER/AppData/Roaming
[ -d "$appdata" ] || fail "the prefix has no C:\\users\\$USER\\AppData\\Roaming: $(ls "$drive/users")"

# replay_verifies FOLDER WHAT: the one replay in FOLDER verifies on Linux.
replay_verifies() {
  local replay verdict
  replay=$(find "$1" -maxdepth 1 -name '*.replay' | head -n 1)
  [ -n "$replay" ] || fail "$2: no replay in $1"
  verdict=$("$LINUX_GAME" --verify "$replay")
  case $verdict in *", ok, "*) ;; *) fail "$2: the replay does not verify on Linux: $verdict" ;; esac
  echo "$2: the replay $(basename "$replay") on Linux: ${verdict#"$replay: "}"
}

# The installed game, for the player プレイヤー.
program=$drive/ゲーム/ヴァルンホルト
"$WINE" "$SETUP" /S '/D=C:\ゲーム\ヴァルンホルト' >"$WORK/setup.log" 2>&1 || fail "the installer ended with status $?"
"$WINESERVER" -w
[ -f "$program/varnholt.exe" ] || fail "the installer did not install into C:\\ゲーム\\ヴァルンホルト: $(ls "$drive")"
GAME="$program/varnholt.exe"
(cd "$drive" && exec env SDL_AUDIODRIVER=dummy "$WINE" "$GAME") >"$WORK/game.log" 2>&1 &
GAME_PID=$!
# The prepared ranking, which any score enters, as the player's own.
player=$appdata/Varnholt
mkdir -p "$player/ranking"
printf '%s\r\n' "${PREPARED_ROWS[@]}" >"$player/ranking/ranking.txt"
play_to_name_entry 60 30
xdotool type --delay 100 'AB'
press Return
wait_for board_shown 30
press Escape
wait_game_exit 30
[ "$GAME_STATUS" = 0 ] || fail "the installed game ended with status $GAME_STATUS, not 0: $(head -c 300 "$WORK/game.log")"
grep -q '^AB [0-9]*'$'\r''$' "$player/ranking/ranking.txt" ||
  fail "the name was not saved in %APPDATA%\\Varnholt\\ranking\\ranking.txt: $(cat "$player/ranking/ranking.txt")"
echo "installed in C:\\ゲーム\\ヴァルンホルト: the name saved in C:\\users\\$USER\\AppData\\Roaming\\Varnholt\\ranking\\ranking.txt"
replay_verifies "$player/replays" "installed"

# The portable zip, unpacked into 遊び場.
portable=$WORK/遊び場
mkdir -p "$portable"
unzip -q "$ZIP" -d "$portable" || fail "the zip does not unpack"
folder=$(find "$portable" -maxdepth 2 -name varnholt.exe -printf '%h\n' | head -n 1)
[ -n "$folder" ] || fail "no varnholt.exe in the zip"
cp "$folder/ranking/default-ranking.txt" "$WORK/shipped-ranking.txt"
GAME=$folder/varnholt.exe
(cd "$portable" && exec env SDL_AUDIODRIVER=dummy "$WINE" "$GAME") >"$WORK/game.log" 2>&1 &
GAME_PID=$!
play_into_a_stage 60 30
click 780 20
press Escape
wait_game_exit 30
[ "$GAME_STATUS" = 0 ] || fail "the portable game ended with status $GAME_STATUS, not 0: $(head -c 300 "$WORK/game.log")"
cmp -s "$WORK/shipped-ranking.txt" "$folder/ranking/ranking.txt" ||
  fail "the portable game did not make its ranking beside the exe from the shipped one"
replay_verifies "$folder/replays" "portable in 遊び場"
[ -e "$player/replays" ] && [ "$(find "$player/replays" -name '*.replay' | wc -l)" != 1 ] &&
  fail "the portable game wrote its replay into %APPDATA%\\Varnholt"
echo "portable in 遊び場: the ranking and the replay beside the exe"
