#!/bin/bash
# The installer under Wine, in one prefix, both ways a player installs:
#   - for every user, silently (/S, English system): Program Files, a Start
#     menu entry, HKLM's Add/Remove Programs entry with its size, links,
#     icon, publisher and version, and .replay files opened by the game;
#     the installed game starts, shows its title, ends with status 0 on Esc
#     and writes only under %APPDATA%\Varnholt (the shipped ranking copied
#     there); the run's replay opened as Explorer opens it (wine start, which
#     follows the association) plays in the game's window; the installer
#     refuses while the game runs (status 2, nothing touched; shown, at once
#     with its English message, Cancel ending it so); the uninstaller refuses
#     while the game runs (status 2, nothing removed), and once the game has
#     ended removes everything the installer put there, the association
#     too, and leaves the player's files alone;
#   - for the player alone (/S /CurrentUser) on a Japanese system: under
#     %LOCALAPPDATA%\Programs\Varnholt with HKCU entries only, the installer
#     in Japanese (the language it chose, kept in its registry key), the
#     association under HKCU; the uninstaller refuses while the game runs
#     (silent: status 2; shown: its Japanese message, and Cancel ends it with
#     status 2), everything kept; so it does while one of the install's
#     files is held open by another program (every file kept, not only those
#     after the held one); once they are free it removes it all.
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
build_window_text
drive=$WINEPREFIX/drive_c
appdata=$(find "$drive/users" -maxdepth 3 -type d -path '*/AppData/Roaming' | head -n 1)
[ -n "$appdata" ] || fail "the prefix has no AppData\\Roaming"
user_home=$(dirname "$(dirname "$appdata")")
player=$appdata/Varnholt
uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Varnholt'

# reg_value ROOT\KEY [NAME]: the value's data, empty when there is none;
# without NAME, the key's default value.
reg_value() {
  if [ $# -gt 1 ]; then
    "$WINE" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
  else
    "$WINE" reg query "$1" /ve 2>/dev/null | tr -d '\r' | sed -n "s/^ *(Default) *REG_[A-Z_]* *//p"
  fi
}
reg_key_exists() { "$WINE" reg query "$1" >/dev/null 2>&1; }
wait_uninstalled() {
  # The uninstaller runs from a copy of itself in the temporary folder.
  "$WINESERVER" -w
  for _ in $(seq 1 30); do [ -e "$1" ] || break; sleep 1; done
}

# check_installed ROOT FOLDER MENU LANGUAGE: the install's files, its
# Add/Remove entry, the language its installer spoke and the association,
# all under ROOT (HKLM or HKCU), and nothing of it under the other root.
check_installed() {
  local root=$1 folder=$2 menu=$3 language=$4 other=HKCU name value size
  [ "$root" = HKCU ] && other=HKLM
  [ -f "$folder/varnholt.exe" ] || fail "no varnholt.exe in $folder"
  [ -f "$folder/installed.txt" ] || fail "no installed.txt beside the exe"
  [ -f "$menu/Varnholt.lnk" ] || fail "no Start menu entry in $menu"
  local windows_folder
  windows_folder=$(reg_value "$root\\$uninstall_key" InstallLocation)
  [ -n "$windows_folder" ] || fail "no Add/Remove Programs entry under $root"
  reg_key_exists "$other\\$uninstall_key" && fail "an Add/Remove Programs entry under $other too"
  for name in DisplayName DisplayVersion Publisher DisplayIcon URLInfoAbout HelpLink UninstallString EstimatedSize; do
    [ -n "$(reg_value "$root\\$uninstall_key" $name)" ] || fail "the Add/Remove Programs entry has no $name"
  done
  [ "$(reg_value "$root\\$uninstall_key" DisplayIcon)" = "$windows_folder\\varnholt.exe,0" ] ||
    fail "DisplayIcon is not the installed exe's icon"
  # EstimatedSize is in KiB: the folder's size, within the uninstaller's.
  size=$(($(reg_value "$root\\$uninstall_key" EstimatedSize)))
  local actual
  actual=$(du -sk --apparent-size "$folder" | cut -f1)
  if [ $((actual - size)) -lt 0 ] || [ $((actual - size)) -ge 1024 ]; then
    fail "EstimatedSize is $size KiB, the folder $actual KiB"
  fi
  value=$(reg_value "$root\\Software\\Varnholt" "Installer Language")
  [ "$value" = "$language" ] || fail "the installer spoke language ${value:-none}, not $language"
  [ "$(reg_value "$root\\Software\\Classes\\.replay")" = Varnholt.Replay ] ||
    fail ".replay is not Varnholt.Replay under $root"
  value=$(reg_value "$root\\Software\\Classes\\Varnholt.Replay\\shell\\open\\command")
  [ "$value" = "\"$windows_folder\\varnholt.exe\" \"%1\"" ] || fail "the replay's open command is: $value"
  [ "$(reg_value "$root\\Software\\Classes\\Varnholt.Replay\\DefaultIcon")" = "$windows_folder\\varnholt.exe,1" ] ||
    fail "a replay's icon is not the exe's second"
  reg_key_exists "$other\\Software\\Classes\\Varnholt.Replay" && fail "the association under $other too"
  installed_files=$(find "$folder" -type f | wc -l)
  echo "installed under $root: $(find "$folder" -type f | wc -l) files in $windows_folder, $size KiB; Start menu entry; language $language; .replay opens with \"$windows_folder\\varnholt.exe\" \"%1\""
}

# refused_shown WHO TEXT COMMAND...: the installer or uninstaller COMMAND,
# shown (no /S) while the game runs: its box says TEXT at once (its dialog's
# text read through Windows' window calls), and Cancel ends it with status 2.
refused_shown() {
  local who=$1 text=$2 pid status=0
  shift 2
  "$@" >>"$WORK/setup.log" 2>&1 &
  pid=$!
  wait_for_dialog 'Varnholt ' 30
  echo "$DIALOG_TEXT" | grep -qxF "$text" || fail "the $who, shown while the game runs, says: ${DIALOG_TEXT:-nothing}"
  window_text press 'Varnholt ' 2 || fail "the $who's box has no Cancel"
  wait "$pid" || status=$?
  [ "$status" = 2 ] || fail "the $who's box cancelled: status $status, not 2"
}

# check_removed ROOT FOLDER MENU: nothing of the install left.
check_removed() {
  [ -e "$2" ] && fail "the uninstaller left: $(find "$2" | head -n 5 | tr '\n' ' ')"
  [ -e "$3" ] && fail "the uninstaller left the Start menu entry"
  local key
  for key in "$uninstall_key" 'Software\Varnholt' 'Software\Classes\Varnholt.Replay' 'Software\Classes\.replay'; do
    reg_key_exists "$1\\$key" && fail "the uninstaller left $1\\$key"
  done
  [ -f "$player/ranking/ranking.txt" ] || fail "the uninstaller removed the player's ranking"
  echo "uninstalled from $1: the folder, the Start menu entry, the Add/Remove entry and the association are gone; the player's files stay"
}

# --- For every user, on an English system.
export LC_ALL=C.UTF-8
program=$drive/Program\ Files/Varnholt
menu=$drive/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Varnholt
"$WINE" "$SETUP" /S >"$WORK/setup.log" 2>&1 || fail "the installer ended with status $?"
"$WINESERVER" -w
check_installed HKLM "$program" "$menu" 1033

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
cmp -s "$program/ranking/default-ranking.txt" "$player/ranking/ranking.txt" ||
  fail "the shipped ranking was not copied to %APPDATA%\\Varnholt\\ranking"
replay=$(find "$player/replays" -name '*.replay' 2>/dev/null | head -n 1)
[ -n "$replay" ] || fail "no replay in %APPDATA%\\Varnholt\\replays"
# Every path the game made or changed, outside Wine's own Windows folder.
listing >"$WORK/after.txt"
written=$( (comm -13 "$WORK/before.txt" "$WORK/after.txt"
  find "$drive" -path "$drive/windows" -prune -o -newer "$WORK/before" -type f -print) | sort -u)
outside=$(echo "$written" | grep -v "^$player\(/\|$\)" | grep -v '^$')
echo "the game wrote: $(echo "$written" | sed "s|^$drive/||" | tr '\n' ' ')"
[ -z "$outside" ] || fail "the game wrote outside %APPDATA%\\Varnholt: $outside"

# The replay opened as Explorer opens it: start follows the association,
# which starts the installed game on it; its window shows, Esc ends it.
cp "$replay" "$WORK/mine.replay"
(cd "$WORK" && exec env SDL_AUDIODRIVER=dummy "$WINE" start /wait /unix "$WORK/mine.replay") >"$WORK/game.log" 2>&1 &
GAME_PID=$!
wait_window
window_pid=$(xdotool getwindowpid "$WIN" 2>/dev/null)
tr '\0' ' ' <"/proc/$window_pid/cmdline" 2>/dev/null | grep -q 'Program Files.Varnholt.varnholt\.exe' ||
  fail "the replay's window is not the installed game's: $(tr '\0' ' ' <"/proc/$window_pid/cmdline" 2>/dev/null)"
sleep 2
press Escape
wait_game_exit 30
echo "a replay opened through the association: the installed game's window showed (status $GAME_STATUS after Esc)"

# The installer while the game runs: refused (status 2), the game's files
# as they were.
(cd "$drive" && exec env SDL_AUDIODRIVER=dummy "$WINE" "$GAME") >"$WORK/game.log" 2>&1 &
GAME_PID=$!
wait_window
wait_for title_shown 60
touch "$WORK/before"
status=0
"$WINE" "$SETUP" /S >>"$WORK/setup.log" 2>&1 || status=$?
[ "$status" = 2 ] || fail "the installer, run while the game runs, ended with status $status, not 2"
[ -z "$(find "$program" -newer "$WORK/before")" ] || fail "the refused install changed files"
echo "while the game runs: the installer ends with status 2, nothing touched"
# Shown, it says so at once, before any page; Cancel ends it with status 2.
refused_shown installer 'Varnholt is running. End the game (Esc), then choose Retry.' "$WINE" "$SETUP"
[ -z "$(find "$program" -newer "$WORK/before")" ] || fail "the cancelled install changed files"
echo "shown while the game runs, the installer says \"$(echo "$DIALOG_TEXT" | grep -F running)\"; Cancel: status 2, nothing touched"
press Escape
wait_game_exit 30


"$WINE" "$program/uninstall.exe" /S >>"$WORK/setup.log" 2>&1
wait_uninstalled "$program"
check_removed HKLM "$program" "$menu"

# --- For the player alone, on a Japanese system (the installer alone runs
# in Japanese: reg.exe's answers would be Japanese too).
program=$user_home/AppData/Local/Programs/Varnholt
menu=$appdata/Microsoft/Windows/Start\ Menu/Programs/Varnholt
# Shown, the installer's window is titled in Japanese: its texts reach
# Windows as Unicode (an ANSI installer's would be question marks here).
(exec env LC_ALL=ja_JP.UTF-8 "$WINE" "$SETUP" /CurrentUser) >>"$WORK/setup.log" 2>&1 &
setup_pid=$!
caption=""
for _ in $(seq 1 120); do
  caption=$(xdotool search --name '^Varnholt ' getwindowname %@ 2>/dev/null | head -n 1)
  [ -n "$caption" ] && break
  sleep 0.25
done
"$WINESERVER" -k
wait "$setup_pid"
[ "$caption" = "Varnholt $(basename "$SETUP" | sed 's/^Varnholt-\(.*\)-setup\.exe$/\1/') セットアップ" ] ||
  fail "the installer's window on a Japanese system is titled: ${caption:-nothing}"
echo "on a Japanese system the installer's window is titled: $caption"
env LC_ALL=ja_JP.UTF-8 "$WINE" "$SETUP" /S /CurrentUser >>"$WORK/setup.log" 2>&1 || fail "the per-user installer ended with status $?"
"$WINESERVER" -w
[ -e "$drive/Program Files/Varnholt" ] && fail "the per-user install went into Program Files"
check_installed HKCU "$program" "$menu" 1041

# The uninstaller while the game runs: refused (status 2, from a silent
# uninstall run in place with _?=, which must come last and unquoted: Wine
# quotes a folder with a space, which this one has none of), everything
# still there.
GAME="$program/varnholt.exe"
(cd "$drive" && exec env SDL_AUDIODRIVER=dummy "$WINE" "$GAME") >"$WORK/game.log" 2>&1 &
GAME_PID=$!
wait_window
wait_for title_shown 60
status=0
"$WINE" "$program/uninstall.exe" /S "_?=$(reg_value "HKCU\\$uninstall_key" InstallLocation)" >>"$WORK/setup.log" 2>&1 ||
  status=$?
[ "$status" = 2 ] || fail "the uninstaller, run while the game runs, ended with status $status, not 2"
[ "$(find "$program" -type f | wc -l)" = "$installed_files" ] || fail "the refused uninstall removed files"
reg_key_exists "HKCU\\$uninstall_key" || fail "the refused uninstall removed the Add/Remove Programs entry"
reg_key_exists 'HKCU\Software\Classes\Varnholt.Replay' || fail "the refused uninstall removed the association"
echo "while the game runs: the uninstaller ends with status 2, all $installed_files files and the entries kept"
# Shown, in the language it was installed in.
refused_shown uninstaller 'Varnholt が起動しています。ゲームを終了してから（Esc）、［再試行］を選んでください。' \
  "$WINE" "$program/uninstall.exe" "_?=$(reg_value "HKCU\\$uninstall_key" InstallLocation)"
[ "$(find "$program" -type f | wc -l)" = "$installed_files" ] || fail "the cancelled uninstall removed files"
echo "shown while the game runs, the uninstaller says \"$(echo "$DIALOG_TEXT" | grep -F 起動)\"; Cancel: status 2, all files kept"
press Escape
wait_game_exit 30

# One of the install's files held open by another program (as a copy of the
# game started in another session holds its DLLs): the uninstaller removes
# nothing, not even the files before that one, and ends with status 2.
"$WINE" "$WORK/window_text.exe" hold "$(reg_value "HKCU\\$uninstall_key" InstallLocation)\\zlib1.dll" \
  >"$WORK/hold.log" 2>&1 &
holder=$!
for _ in $(seq 1 60); do grep -qs held "$WORK/hold.log" && break; sleep 0.5; done
grep -qs held "$WORK/hold.log" || fail "zlib1.dll could not be held open"
status=0
"$WINE" "$program/uninstall.exe" /S "_?=$(reg_value "HKCU\\$uninstall_key" InstallLocation)" >>"$WORK/setup.log" 2>&1 ||
  status=$?
[ "$status" = 2 ] || fail "the uninstaller, run while zlib1.dll is held open, ended with status $status, not 2"
[ "$(find "$program" -type f | wc -l)" = "$installed_files" ] ||
  fail "with zlib1.dll held open the uninstaller removed files: $(find "$program" -type f | wc -l) of $installed_files left"
reg_key_exists "HKCU\\$uninstall_key" || fail "with zlib1.dll held open the uninstaller removed its entry"
kill "$holder"
wait "$holder" 2>/dev/null
echo "zlib1.dll held open by another program: the uninstaller ends with status 2, all $installed_files files and the entry kept"
"$WINE" "$program/uninstall.exe" /S >>"$WORK/setup.log" 2>&1
wait_uninstalled "$program"
check_removed HKCU "$program" "$menu"
