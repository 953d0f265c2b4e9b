#!/bin/bash
# Failures from outside the game, each against the real program: it must end
# with exit status 1 and leave the ranking file exactly as it was.
#   outside_failures.sh GAME_PROGRAM XWD_PIXEL CASE
# Cases that need no input run on the dummy video driver:
#   missing          ranking/ranking.txt does not exist
#   missing-folder   the ranking folder does not exist
#   unreadable       the file may not be read (mode 000; as root the game runs as nobody)
#   folder-in-place  a folder stands where the file should be
# Cases that play (Xvfb and xdotool; skipped without them):
#   removed-on-board the file is removed while the ranking board reads it every frame
#   not-writable     the ranking folder and file are read-only when the name is saved
#   read-only-file   the file is read-only (0444) in a writable folder: never replaced
#   disk-full        the ranking folder is a full tmpfs when the name is saved
#   removed-at-name  the file is removed while the name entry shows: the save
#                    fails as a missing file does, and never makes it again
# Each case that played a run also checks its replay: written, and verified
# as the run it was (the failure is the answer the game got, taped).
# and one that must save all the same:
#   read-only-folder the folder is read-only but the file writable: the row is
#                    written in place, the board shows, Esc ends with status 0
# Status 77 (skipped) where the case cannot be set up here, with the reason.
set -u
GAME=$(realpath "$1")
XWD_PIXEL=$(realpath "$2")
case_name=$3
# shellcheck source=tests/quality/game_driver.sh
source "$(dirname "$0")/game_driver.sh"

ranking="ranking/ranking.txt"

# As root, permissions do not stop the game: run it as nobody instead.
as_player=()
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null || skip "running as root and setpriv is missing, so permissions cannot be tested"
  as_player=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi

expect_status_1_and_file() {
  local what=$1
  [ "$GAME_STATUS" = 1 ] ||
    fail "$case_name: the game ended with status $GAME_STATUS, not 1 ($what); it printed: $(head -c 400 "$WORK/game.log")"
  if [ -n "${2:-}" ]; then
    cmp -s "$WORK/prepared-ranking.txt" "$2" || fail "$case_name: the ranking file changed"
  fi
  [ -e "$WORK/$ranking.new" ] && fail "$case_name: a half-written ranking.txt.new was left behind"
  echo "$case_name: exit status 1, ranking file as it was ($what)"
}

# Start-up cases: no window input is needed.
start_headless() { SDL_VIDEODRIVER=dummy SDL_RENDER_DRIVER=software start_game "$@"; }

# The run's replay, written as the game ended: it verifies as the honest run
# it was (status 0, eligible).
expect_replay_verifies() {
  local replays=("$WORK"/replays/*.replay)
  [ -f "${replays[0]}" ] || fail "$case_name: the run's replay was not written"
  [ ${#replays[@]} = 1 ] || fail "$case_name: ${#replays[@]} replays, not one"
  local said status
  said=$(SDL_VIDEODRIVER=dummy "$GAME" --verify "${replays[0]}" 2>&1)
  status=$?
  [ "$status" = 0 ] || fail "$case_name: the run's replay does not verify (status $status): $said"
  echo "$case_name: the run's replay verifies: $said"
}

# Types a name and confirms it: the game saves the ranking, which fails.
save_name_and_wait() {
  xdotool type --delay 100 'AB'
  press Return
  wait_game_exit 30
}

make_game_folder
case $case_name in
missing)
  rm "$WORK/$ranking"
  start_headless
  wait_game_exit 30
  [ -e "$WORK/$ranking" ] && fail "missing: the game created a ranking file"
  expect_status_1_and_file "nothing written"
  ;;
missing-folder)
  rm -r "$WORK/ranking"
  start_headless
  wait_game_exit 30
  [ -e "$WORK/ranking" ] && fail "missing-folder: the game created the ranking folder"
  expect_status_1_and_file "nothing written"
  ;;
unreadable)
  chmod 000 "$WORK/$ranking"
  start_headless "${as_player[@]}"
  wait_game_exit 30
  chmod 644 "$WORK/$ranking"
  expect_status_1_and_file "mode 000" "$WORK/$ranking"
  ;;
folder-in-place)
  rm "$WORK/$ranking"
  mkdir "$WORK/$ranking"
  start_headless
  wait_game_exit 30
  [ -d "$WORK/$ranking" ] || fail "folder-in-place: the folder was replaced"
  expect_status_1_and_file "a folder in its place"
  ;;
removed-on-board)
  require_x_tools
  start_xvfb
  start_game
  wait_window
  wait_for title_shown 20
  click 597 315  # "ランキング"
  wait_for board_shown 20
  rm "$WORK/$ranking"
  wait_game_exit 20
  [ -e "$WORK/$ranking" ] && fail "removed-on-board: the game wrote a ranking file"
  expect_status_1_and_file "ended on the next board frame"
  ;;
not-writable)
  require_x_tools
  if [ ${#as_player[@]} -gt 0 ] && mount -t tmpfs -o size=64k tmpfs "$WORK/ranking" 2>/dev/null; then
    # Root: a read-only mount stops even root.
    MOUNTS+=("$WORK/ranking")
    cp "$WORK/prepared-ranking.txt" "$WORK/$ranking"
    mount -o remount,ro "$WORK/ranking" || skip "cannot make the ranking folder read-only"
    player=()
  else
    chmod 444 "$WORK/$ranking"
    chmod 555 "$WORK/ranking"
    player=("${as_player[@]}")
  fi
  start_xvfb
  start_game "${player[@]}"
  play_to_name_entry
  save_name_and_wait
  expect_status_1_and_file "read-only folder" "$WORK/$ranking"
  expect_replay_verifies
  ;;
read-only-file | read-only-folder)
  require_x_tools
  # The player owns folder and file, and the replays' folder beside them
  # (as root, the player is nobody).
  if [ ${#as_player[@]} -gt 0 ]; then
    mkdir -p "$WORK/replays"
    chown -R 65534:65534 "$WORK/ranking" "$WORK/replays"
  fi
  if [ "$case_name" = read-only-file ]; then chmod 444 "$WORK/$ranking"; else chmod 555 "$WORK/ranking"; fi
  start_xvfb
  start_game "${as_player[@]}"
  play_to_name_entry
  if [ "$case_name" = read-only-file ]; then
    save_name_and_wait
    [ "$(stat -c %a "$WORK/$ranking")" = 444 ] || fail "read-only-file: the file's mode changed"
    expect_status_1_and_file "read-only file" "$WORK/$ranking"
    expect_replay_verifies
  else
    xdotool type --delay 100 'AB'
    press Return
    wait_for board_shown 20
    press Escape
    wait_game_exit 20
    [ "$GAME_STATUS" = 0 ] || fail "read-only-folder: status $GAME_STATUS after Esc, not 0"
    LC_ALL=C grep -aq '^AB [0-9]*'$'\r''$' "$WORK/$ranking" || fail "read-only-folder: the row was not saved"
    [ "$(wc -l <"$WORK/$ranking")" = 10 ] || fail "read-only-folder: the file does not hold ten rows"
    chmod 755 "$WORK/ranking"
    echo "read-only-folder: the row was saved in place: $(LC_ALL=C grep -a '^AB ' "$WORK/$ranking" | tr -d '\r')"
  fi
  ;;
disk-full)
  require_x_tools
  mount -t tmpfs -o size=16k tmpfs "$WORK/ranking" 2>/dev/null ||
    skip "disk-full: mounting a small tmpfs is not allowed here (needs root)"
  MOUNTS+=("$WORK/ranking")
  cp "$WORK/prepared-ranking.txt" "$WORK/$ranking"
  dd if=/dev/zero of="$WORK/ranking/filler" bs=1k count=64 2>/dev/null  # fills it, stops at ENOSPC
  df -k "$WORK/ranking" | awk 'NR == 2 && $4 != 0 { exit 1 }' || fail "disk-full: the tmpfs still has room"
  start_xvfb
  start_game
  play_to_name_entry
  save_name_and_wait
  expect_status_1_and_file "no space left" "$WORK/$ranking"
  expect_replay_verifies
  ;;
removed-at-name)
  require_x_tools
  start_xvfb
  start_game
  play_to_name_entry
  rm "$WORK/$ranking"
  save_name_and_wait
  [ -e "$WORK/$ranking" ] && fail "removed-at-name: the save made the ranking file again"
  LC_ALL=C grep -aq 'cannot be written: No such file or directory' "$WORK/game.log" ||
    fail "removed-at-name: not the missing file's line: $(head -c 400 "$WORK/game.log")"
  expect_status_1_and_file "removed before the save"
  expect_replay_verifies
  ;;
*)
  echo "unknown case $case_name"
  exit 2
  ;;
esac
