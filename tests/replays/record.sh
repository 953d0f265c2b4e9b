#!/bin/sh
# Records the golden replays again by playing the real game under Xvfb with
# xdotool (record.py): a run that loses every life in stage 1, a run closed
# with Esc mid-stage, and a run through all three stages with medics, crates,
# all three weapons and a Japanese name on the board. A change of the game's
# behaviour re-records them in the same commit, and says why.
#   tests/replays/record.sh [build folder, default build] [mode...]
set -eu
cd "$(dirname "$0")/../.."
build=${1:-build}
[ $# -gt 0 ] && shift
modes=${*:-lose esc clear}
tools/install-deps.sh xvfb xdotool x11-apps imagemagick
cmake -S . -B "$build" >/dev/null
cmake --build "$build" --target varnholt replay_player -j2 >/dev/null
for mode in $modes; do
  case $mode in
    lose) out=tests/replays/lose-stage-1.replay ;;
    esc) out=tests/replays/esc-mid-stage.replay ;;
    clear) out=tests/replays/three-stages.replay ;;
    *) echo "unknown mode $mode" >&2; exit 2 ;;
  esac
  xvfb-run -a -s "-screen 0 1280x800x24" python3 tests/replays/record.py \
    "$PWD/$build/varnholt" "$PWD/$build/tests/replay_player" "$out" "$mode"
  "$build/varnholt" --verify "$out"
done
