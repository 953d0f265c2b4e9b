#!/bin/bash
# The installer under Wine: installs silently (/S) into Program Files with a
# Start menu entry and an Add/Remove Programs entry; the installed game
# starts, shows its title, ends with status 0 on Esc and writes only under
# %APPDATA%\Varnholt (the shipped ranking copied there); the uninstaller
# (/S) removes everything the installer put there and leaves the player's
# files alone.
#   installer.sh SETUP_EXE XWD_PIXEL
set -u
SETUP=$(realpath "$1")
XWD_PIXEL=$(realpath "$2")
# shellcheck source=tests/quality/game_driver.sh
source "$(dirname "$0")/../quality/game_driver.sh"
# shellcheck source=tests/windows/wine_driver.sh
source "$(dirname "$0")/wine_driver.sh"

require_x_tools
require_wine
start_xvfb
wine_start_prefix
WORK=$(mktemp -d /tmp/varnholt-installer-XXXXXX)
drive=$WINEPREFIX/drive_c
program=$drive/Program\ Files/Varnholt
appdata=$(find "$drive/users" -maxdepth 3 -type d -path '*/AppData/Roaming' | head -n 1)
[ -n "$appdata" ] || fail "the prefix has no AppData\\Roaming"
menu=$drive/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Varnholt
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Varnholt'

"$WINE" "$SETUP" /S >"$WORK/setup.log" 2>&1 || fail "the installer ended with status $?"
"$WINESERVER" -w
[ -f "$program/varnholt.exe" ] || fail "no varnholt.exe in Program Files\\Varnholt"
[ -f "$program/installed.txt" ] || fail "no installed.txt beside the exe"
[ -f "$menu/Varnholt.lnk" ] || fail "no Start menu entry"
"$WINE" reg query "$key" /v UninstallString >"$WORK/reg.txt" 2>&1 || fail "no Add/Remove Programs entry"
echo "installed: $(find "$program" -type f | wc -l) files; Start menu entry; $(tr -d '\r' <"$WORK/reg.txt" | grep -o 'UninstallString.*')"

# The installed game, started as the Start menu starts it, played into a
# stage and left with Esc: it writes its ranking's copy and the run's replay.
listing() { find "$drive" -path "$drive/windows" -prune -o -print | sort; }
listing >"$WORK/before.txt"
touch "$WORK/before"
sleep 1
GAME="$program/varnholt.exe"
(cd "$drive" && exec env SDL_AUDIODRIVER=dummy "$WINE" "$GAME") >"$WORK/game.log" 2>&1 &
GAME_PID=$!
play_into_a_stage 60 30
press Escape
wait_game_exit 30
[ "$GAME_STATUS" = 0 ] || fail "the installed game ended with status $GAME_STATUS, not 0"
player=$appdata/Varnholt
cmp -s "$program/ranking/default-ranking.txt" "$player/ranking/ranking.txt" ||
  fail "the shipped ranking was not copied to %APPDATA%\\Varnholt\\ranking"
ls "$player"/replays/*.replay >/dev/null 2>&1 || fail "no replay in %APPDATA%\\Varnholt\\replays"
# Every path the game made or changed, outside Wine's own Windows folder.
listing >"$WORK/after.txt"
written=$( (comm -13 "$WORK/before.txt" "$WORK/after.txt"
  find "$drive" -path "$drive/windows" -prune -o -newer "$WORK/before" -type f -print) | sort -u)
outside=$(echo "$written" | grep -v "^$player\(/\|$\)" | grep -v '^$')
echo "the game wrote: $(echo "$written" | sed "s|^$drive/||" | tr '\n' ' ')"
[ -z "$outside" ] || fail "the game wrote outside %APPDATA%\\Varnholt: $outside"

"$WINE" "$program/uninstall.exe" /S >>"$WORK/setup.log" 2>&1
"$WINESERVER" -w
# The uninstaller runs from a copy of itself in the temporary folder.
for _ in $(seq 1 30); do [ -e "$program" ] || break; sleep 1; done
[ -e "$program" ] && fail "the uninstaller left: $(find "$program" | head -n 5 | tr '\n' ' ')"
[ -e "$menu" ] && fail "the uninstaller left the Start menu entry"
"$WINE" reg query "$key" >/dev/null 2>&1 && fail "the uninstaller left the Add/Remove Programs entry"
[ -f "$appdata/Varnholt/ranking/ranking.txt" ] || fail "the uninstaller removed the player's ranking"
echo "uninstalled: Program Files\\Varnholt, the Start menu entry and the registry entry are gone; the player's files stay"
