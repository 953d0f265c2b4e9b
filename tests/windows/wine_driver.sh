# shellcheck shell=bash
# Runs the Windows edition under Wine (Debian wine64) for the windows tests:
# sourced after tests/quality/game_driver.sh. Every test gets a fresh Wine
# prefix of its own, removed at the end with its wineserver stopped.
#   wine_start_prefix       makes the prefix (WINEPREFIX) and starts Wine in it
#   make_windows_folder DIR the portable game from DIR (windows/package.sh's
#                           folder) in a work folder, with the prepared ranking
#   windows_path PATH       the Windows name (Z:\...) of a path of this machine
#   build_window_text       cross-builds window_text.c into WORK; then
#   window_text ARGS...     runs it (starts a program as Explorer does, reads
#                           or presses a dialog, holds a file open) and
#   wait_for_dialog TITLE S the text of the dialog titled TITLE... within S
#                           seconds, in DIALOG_TEXT (empty when none showed)
# start_game, from game_driver.sh, then runs varnholt.exe in the work folder.

WINE=$(command -v wine64 || echo /usr/lib/wine/wine64)
WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver)
# No Mono or Gecko prompts, no menu entries made in the prefix, no debug
# chatter on stderr.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
WINEPREFIX=""

require_wine() {
  [ -x "$WINE" ] || skip "wine64 is missing (Debian package wine64)"
}

wine_start_prefix() {
  WINEPREFIX=$(mktemp -d /tmp/varnholt-wine-XXXXXX)
  export WINEPREFIX
  "$WINE" wineboot --init >/dev/null 2>&1 || fail "wineboot did not make the prefix"
  "$WINESERVER" -w
}

wine_stop() {
  if [ -n "$WINEPREFIX" ]; then
    "$WINESERVER" -k 2>/dev/null
    "$WINESERVER" -w 2>/dev/null
    rm -rf "$WINEPREFIX"
    WINEPREFIX=""
  fi
}

windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }

WINDOWS_TESTS_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build_window_text() {
  x86_64-w64-mingw32-gcc -municode -O2 -o "$WORK/window_text.exe" "$WINDOWS_TESTS_DIR/window_text.c" ||
    fail "window_text.c does not build"
}
window_text() { "$WINE" "$WORK/window_text.exe" "$@" 2>/dev/null | tr -d '\r'; }
wait_for_dialog() {
  DIALOG_TEXT=""
  for _ in $(seq 1 $(($2 * 2))); do
    DIALOG_TEXT=$(window_text read "$1") && [ -n "$DIALOG_TEXT" ] && return 0
    sleep 0.5
  done
}

# The work folder: the portable game, and the prepared ranking in place of
# the shipped one (game_driver.sh's PREPARED_ROWS).
make_windows_folder() {
  make_game_folder
  cp -r "$1"/. "$WORK/"
  printf '%s\r\n' "${PREPARED_ROWS[@]}" >"$WORK/ranking/ranking.txt"
  GAME="$WORK/varnholt.exe"
}

# game_driver.sh's start_game, through Wine: the exe keeps its files beside
# itself (the portable edition), so no folder needs to be set.
start_game() {
  (cd "$WORK" && exec env SDL_AUDIODRIVER=dummy "$@" "$WINE" "$GAME" "${GAME_ARGS[@]}") >"$WORK/game.log" 2>&1 &
  GAME_PID=$!
}

# Ends the Windows session under the running game, as a sign-out does
# (wineboot --end-session). Under load, wineboot now and then ends without
# having asked the game's windows at all (the game hears nothing and plays
# on); then, once the game has said nothing for 10 s, it is sent once more.
# SESSION_SENDS tells how many it took.
end_wine_session() {
  SESSION_SENDS=0
  while [ "$SESSION_SENDS" -lt 2 ]; do
    SESSION_SENDS=$((SESSION_SENDS + 1))
    "$WINE" wineboot --end-session >/dev/null 2>&1
    for _ in $(seq 1 100); do
      game_running || return 0
      grep -q '^Varnholt: ' "$WORK/game.log" && return 0
      sleep 0.1
    done
  done
}

# The session's end mid-stage, as windows_game tests it and the soak repeats
# it: into a stage, a shot, M (a setting changed a moment before the end),
# then the end of the session; waits for the game to end (GAME_STATUS).
end_session_mid_stage() {
  rm -f "$WORK"/replays/*.replay
  start_game
  play_into_a_stage 60 30
  click 780 20
  press m
  end_wine_session
  wait_game_exit 30
}

windows_cleanup() {
  cleanup
  wine_stop
}
trap windows_cleanup EXIT
