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
