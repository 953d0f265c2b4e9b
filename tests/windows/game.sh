#!/bin/bash
# The Windows edition played from outside under Wine, in Xvfb, beside the
# Linux build:
#   - the window opens at 950 by 600, titled "Varnholt", and its title
#     screen is compared with the Linux build's (software renderer on both;
#     the pixels that differ and the box that holds them are printed);
#   - a second copy ends at once with status -1 (255) and the first runs on;
#   - a short run left with Esc ends with status 0, and the replay it wrote
#     verifies on the Linux build;
#   - with a read-only ranking file, saving a name ends the game with status
#     1 and leaves the file as it was;
#   - the Windows session ending mid-stage (wineboot --end-session, as a log
#     off does) ends the game with status 3 and one line, and the run's
#     replay and a setting changed a moment before are still written;
#   - started as a player starts it (no renderer asked for), the game shows
#     its title and ends with Esc; its CPU use on the title is printed (it
#     differs with the machine: no figure is judged).
#   game.sh LINUX_GAME XWD_PIXEL WINDOWS_FOLDER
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

# The Linux build's title screen, as the pixel tests draw it.
make_game_folder
start_game env SDL_RENDER_DRIVER=software
wait_window
wait_for title_shown 20
dump_window
cp "$WORK/screen.xwd" "$RESULTS/linux-title.xwd"
press Escape
wait_game_exit 20
rm -rf "$WORK"

# shellcheck source=tests/windows/wine_driver.sh
source "$(dirname "$0")/wine_driver.sh"
trap 'windows_cleanup; rm -rf "$RESULTS"' EXIT
require_wine
wine_start_prefix
make_windows_folder "$STAGE"

start_game env SDL_RENDER_DRIVER=software
wait_window
geometry=$(xdotool getwindowgeometry "$WIN" | sed -n 's/^ *Geometry: //p')
[ "$geometry" = 950x600 ] || fail "the window is $geometry, not 950x600"
wait_for title_shown 60
dump_window
# The title's bubbles rise from the bottom at random from the first frames
# on (each run draws its own chance), so the whole picture is measured and
# printed, and the part above the bubbles' first rise (the game's name, the
# two buttons, the cursor) must be equal, text included.
difference=$("$XWD_PIXEL" "$WORK/screen.xwd" diff "$RESULTS/linux-title.xwd") || fail "the title dumps cannot be compared"
echo "title screen: pixels that differ from the Linux build's: $difference"
above=$("$XWD_PIXEL" "$WORK/screen.xwd" diff "$RESULTS/linux-title.xwd" 0 0 950 420)
[ "$above" = 0 ] || fail "the title's name, buttons or cursor differ from the Linux build's: $above"
echo "title screen above the bubbles (0,0)-(950,420): equal to the Linux build's"

(cd "$WORK" && SDL_AUDIODRIVER=dummy timeout 60 "$WINE" "$GAME" >/dev/null 2>&1)
second=$?
[ $second = 255 ] || fail "a second copy ended with status $second, not 255 (-1)"
game_running || fail "the first copy ended when a second one started"
echo "second copy: status 255 (-1), the first runs on"

# A short run: the tutorial, the stage, three shots at the sky, then Esc.
play_into_a_stage 60 30
for _ in 1 2 3; do click 780 20; sleep 0.2; done
press Escape
wait_game_exit 30
[ "$GAME_STATUS" = 0 ] || fail "Esc mid-stage ended the game with status $GAME_STATUS, not 0"
replay=$(find "$WORK/replays" -maxdepth 1 -name '*.replay' 2>/dev/null | head -n 1)
[ -n "$replay" ] || fail "the run left no replay in replays/"
verdict=$("$LINUX_GAME" --verify "$replay")
echo "Esc: status 0; the Windows run's replay on Linux: ${verdict#"$replay: "}"
case $verdict in *", ok, "*) ;; *) fail "the Windows run's replay does not verify on Linux" ;; esac

# A read-only ranking file: the save fails with status 1, the file unchanged.
cp "$WORK/prepared-ranking.txt" "$WORK/ranking/ranking.txt"
chmod 444 "$WORK/ranking/ranking.txt"
start_game
play_to_name_entry
xdotool type --delay 100 'AB'
press Return
wait_game_exit 30
[ "$GAME_STATUS" = 1 ] || fail "a read-only ranking: status $GAME_STATUS, not 1 ($(head -c 300 "$WORK/game.log"))"
cmp -s "$WORK/prepared-ranking.txt" "$WORK/ranking/ranking.txt" || fail "the read-only ranking file changed"
[ -e "$WORK/ranking/ranking.txt.new" ] && fail "a half-written ranking.txt.new was left behind"
echo "read-only ranking: status 1, the file as it was"
chmod 644 "$WORK/ranking/ranking.txt"

# The session ends mid-stage, half a second after M: the game says so in
# one line, keeps the run's replay and the new setting, and ends with 3.
end_session_mid_stage
case_name="the session ends" expect_status 3
case_name="the session ends" expect_one_line
replay=$(find "$WORK/replays" -maxdepth 1 -name '*.replay' 2>/dev/null | head -n 1)
[ -n "$replay" ] || fail "the session's end lost the run's replay"
verdict=$("$LINUX_GAME" --verify "$replay")
case $verdict in *", ok, "*) ;; *) fail "the replay kept at the session's end does not verify on Linux: $verdict" ;; esac
tr -d '\r' <"$WORK/settings.ini" | grep -qx 'mute = 1' || fail "the session's end lost the sound setting: $(cat "$WORK/settings.ini")"
# The settings file, written for the first time (M changed it), ends its
# lines as Windows does.
[ -s "$WORK/settings.ini" ] || fail "no settings.ini beside the exe"
lf_only=$(grep -c $'[^\r]$' "$WORK/settings.ini")
[ "$lf_only" = 0 ] || fail "settings.ini has $lf_only lines without CR LF: $(od -c "$WORK/settings.ini" | head -n 5)"
echo "settings.ini: every line ends with CR LF"
echo "the session ends: status 3, \"$(cat "$WORK/game.log")\"; the replay (${verdict#"$replay: "}) and the setting kept (ends of session sent: $SESSION_SENDS)"

# The game's own choice of renderer, as a player's start makes it: the title
# shows, Esc ends it, and its CPU use over 3 s is printed, not judged.
start_game env -u SDL_RENDER_DRIVER
wait_window
wait_for title_shown 60
ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$GAME_PID/stat" 2>/dev/null || echo 0; }
before=$(ticks)
sleep 3
after=$(ticks)
press Escape
wait_game_exit 30
[ "$GAME_STATUS" = 0 ] || fail "the game's own renderer: Esc ended it with status $GAME_STATUS"
awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" \
  'BEGIN { printf "the renderer the game chose itself: the title takes %.1f %% of one core\n", 100 * t / hz / 3 }'
