#!/bin/bash
# The session's end mid-stage, again and again in one Wine prefix: the race
# between the game keeping its run and Windows (here Wine's wineboot) ending
# the process shows only now and then, and most under load. Each run plays
# into a stage, presses M, ends the session (wine_driver.sh's
# end_wine_session, which sends it again when wineboot did not reach the
# game) and counts the status; a run is good when it ends with 3 and its
# replay is on the disk. Not part of ctest:
# run it by hand, beside a load if wanted, e.g.
#   taskset -c 2,3 tests/windows/session_end_soak.sh build/varnholt \
#     build/tests/quality/xwd_pixel build-windows/Varnholt-1.0-win64 20
#   session_end_soak.sh LINUX_GAME XWD_PIXEL WINDOWS_FOLDER [RUNS, default 20]
set -u
LINUX_GAME=$(realpath "$1")
XWD_PIXEL=$(realpath "$2")
STAGE=$(realpath "$3")
runs=${4:-20}
GAME=$LINUX_GAME
# shellcheck source=tests/quality/game_driver.sh
source "$(dirname "$0")/../quality/game_driver.sh"
# shellcheck source=tests/windows/wine_driver.sh
source "$(dirname "$0")/wine_driver.sh"

require_x_tools
require_wine
start_xvfb
wine_start_prefix
make_windows_folder "$STAGE"
good=0
resent=0
declare -A statuses=()
for run in $(seq 1 "$runs"); do
  end_session_mid_stage
  [ "$SESSION_SENDS" -gt 1 ] && resent=$((resent + 1))
  # The next run starts as after a new sign-in: with Wine's own processes
  # ended (a start while they still end can fail to open its window).
  "$WINESERVER" -w
  statuses[$GAME_STATUS]=$((${statuses[$GAME_STATUS]:-0} + 1))
  if [ "$GAME_STATUS" = 3 ] && ls "$WORK"/replays/*.replay >/dev/null 2>&1; then
    good=$((good + 1))
  else
    echo "run $run: status $GAME_STATUS; it printed: $(head -c 300 "$WORK/game.log")"
  fi
done
tally=""
for status in "${!statuses[@]}"; do tally="$tally status $status: ${statuses[$status]};"; done
echo "session's end: $good of $runs runs ended with status 3 and their replay kept ($tally ); wineboot sent twice: $resent"
[ "$good" = "$runs" ]
