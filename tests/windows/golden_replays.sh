#!/bin/bash
# The rules survive another compiler and C library: varnholt.exe --verify,
# under Wine, gives every golden replay the verdict, frames and score the
# Linux build gives it, with the same exit status.
#   golden_replays.sh LINUX_GAME WINDOWS_FOLDER
set -u
LINUX_GAME=$(realpath "$1")
STAGE=$(realpath "$2")
# shellcheck source=tests/quality/game_driver.sh
source "$(dirname "$0")/../quality/game_driver.sh"
# shellcheck source=tests/windows/wine_driver.sh
source "$(dirname "$0")/wine_driver.sh"

require_wine
[ -f "$STAGE/varnholt.exe" ] || fail "no varnholt.exe in $STAGE"
wine_start_prefix
make_windows_folder "$STAGE"

checked=0
for replay in "$SOURCE_DIR"/tests/replays/*.replay "$SOURCE_DIR"/tests/replays/format-1/*.replay; do
  linux=$("$LINUX_GAME" --verify "$replay" 2>&1)
  linux_status=$?
  name=$(windows_path "$replay")
  (cd "$WORK" && "$WINE" "$GAME" --verify "$name" >"$WORK/verdict.txt" 2>&1)
  windows_status=$?
  windows=$(tr -d '\r' <"$WORK/verdict.txt")
  # Each prints "FILE: verdict"; the file is named in each OS's way.
  linux=${linux#"$replay: "}
  windows=${windows#"$name: "}
  echo "$(basename "$replay"): Linux $linux_status \"$linux\"; Windows $windows_status \"$windows\""
  [ "$linux" = "$windows" ] || fail "$(basename "$replay"): the verdicts differ"
  [ "$linux_status" = "$windows_status" ] || fail "$(basename "$replay"): the exit statuses differ"
  checked=$((checked + 1))
done
[ $checked -ge 4 ] || fail "only $checked golden replays found"
echo "golden replays: $checked verdicts alike on Linux and Windows"

# A replay in a folder with Japanese characters: the path travels as UTF-16
# from the command line to the file and back to the line printed.
folder="$WORK/リプレイ置き場"
mkdir -p "$folder"
cp "$SOURCE_DIR/tests/replays/three-stages.replay" "$folder/三面.replay"
name=$(windows_path "$folder/三面.replay")
(cd "$WORK" && LC_ALL=C.UTF-8 "$WINE" "$GAME" --verify "$name" >"$WORK/verdict.txt" 2>&1)
windows_status=$?
windows=$(tr -d '\r' <"$WORK/verdict.txt")
linux=$("$LINUX_GAME" --verify "$SOURCE_DIR/tests/replays/three-stages.replay")
echo "Japanese path: Windows $windows_status \"$windows\""
[ "$windows" = "$name: ${linux#*: }" ] && [ $windows_status = 0 ] || fail "the replay in $name does not verify as on Linux"

# Every option that takes a file takes it relative to the player's own folder,
# as on Linux, though the game works in the exe's folder. A file that is no
# replay shows that it was found and read ("not a replay"), where a file not
# found says "cannot read"; --submit reads its file before it looks for a
# server (none is set: status 5).
player="$WORK/プレイヤー"
mkdir -p "$player"
cp "$SOURCE_DIR/tests/replays/three-stages.replay" "$player/run.replay"
printf 'not a replay at all' >"$player/junk.replay"
run_from_player() { (cd "$player" && LC_ALL=C.UTF-8 "$WINE" "$GAME" "$@" >"$WORK/relative.txt" 2>&1); }
for form in "--verify run.replay" "--verify=run.replay"; do
  # shellcheck disable=SC2086
  run_from_player $form
  status=$?
  said=$(tr -d '\r' <"$WORK/relative.txt")
  [ $status = 0 ] && [ "${said#*: }" = "${linux#*: }" ] || fail "relative $form: status $status: $said"
done
run_from_player --submit run.replay
status=$?
grep -q 'no world ranking server is set' "$WORK/relative.txt" && [ $status = 5 ] ||
  fail "relative --submit: status $status: $(cat "$WORK/relative.txt")"
for form in "--replay junk.replay" "junk.replay" "-- junk.replay"; do
  # shellcheck disable=SC2086
  run_from_player $form
  status=$?
  grep -q 'not a replay' "$WORK/relative.txt" && [ $status = 2 ] ||
    fail "relative $form: status $status: $(cat "$WORK/relative.txt")"
done
echo "relative paths: --verify, --verify=, --submit, --replay, a file alone and after -- read from the player's folder"

# --help in Windows' words: its places and its way of losing the window, none
# of Linux's.
"$WINE" "$GAME" --help >"$WORK/help.txt" 2>&1 || fail "--help ended with status $?"
help=$(tr -d '\r' <"$WORK/help.txt")
for words in '%APPDATA%\Varnholt' 'beside varnholt.exe' 'replays\outbox\' 'the Windows session ended'; do
  [[ $help == *"$words"* ]] || fail "--help does not say '$words': $help"
done
for words in XDG_CONFIG_HOME '~/.config' 'X display' 'replays/'; do
  [[ $help == *"$words"* ]] && fail "--help speaks of Linux's '$words': $help"
done
echo "--help: Windows' places and words"
