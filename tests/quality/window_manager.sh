#!/bin/bash
# The real game under a real window manager (openbox) in Xvfb, checked from
# outside: F11 and Alt+Enter to fullscreen and back (the window's geometry,
# the picture scaled and letterboxed, the crosshair and a click at a scaled
# point landing where the player sees them), maximise and restore, focus lost
# and regained (the game stands still and goes on), and the window closed by
# the window manager (WM_DELETE_WINDOW) ending with status 0. Then a high-DPI
# screen as far as X can pretend one. Skips (status 77) when Xvfb, xdotool,
# xwd, xwininfo, xprop, xmessage or openbox are missing.
#   window_manager.sh GAME_PROGRAM XWD_PIXEL
set -u
GAME=$(realpath "$1")
XWD_PIXEL=$(realpath "$2")
# shellcheck source=tests/quality/game_driver.sh
source "$(dirname "$0")/game_driver.sh"

require_x_tools
for tool in openbox xwininfo xprop xmessage; do
  command -v "$tool" >/dev/null || skip "$tool is missing (Debian packages openbox, x11-utils)"
done

WM_PID=""
OTHER_PID=""
stop_window_manager() {
  local pid
  for pid in $OTHER_PID $WM_PID; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  OTHER_PID="" WM_PID=""
}
trap 'stop_window_manager; cleanup' EXIT

# Openbox with keys of our own: Alt+F4 closes (WM_DELETE_WINDOW), Ctrl+Alt+Up
# maximises and restores; new windows take the focus.
start_window_manager() {
  cat >"$WORK/openbox.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <keyboard>
    <keybind key="A-F4"><action name="Close"/></keybind>
    <keybind key="C-A-Up"><action name="ToggleMaximize"/></keybind>
  </keyboard>
</openbox_config>
XML
  openbox --config-file "$WORK/openbox.xml" >"$WORK/openbox.log" 2>&1 &
  WM_PID=$!
  local tries=0
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    tries=$((tries + 1))
    [ $tries -gt 100 ] && fail "openbox did not start: $(cat "$WORK/openbox.log")"
    sleep 0.1
  done
}

# The game window's size as the X server has it: "WIDTHxHEIGHT".
window_size() {
  xwininfo -id "$WIN" | awk '/^  Width:/ {w = $2} /^  Height:/ {h = $2} END {print w "x" h}'
}

# wait_size SIZE SECONDS WHAT: polls until the window has SIZE.
wait_size() {
  local want=$1 seconds=$2 what=$3 waited=0 size
  while :; do
    game_running || fail "the game ended while waiting for $what"
    size=$(window_size)
    [ "$size" = "$want" ] && return 0
    waited=$((waited + 1))
    [ $waited -gt $((seconds * 10)) ] && fail "$what: the window is $size, not $want"
    sleep 0.1
  done
}

net_state() { xprop -id "$WIN" _NET_WM_STATE 2>/dev/null; }

# The picture scaled into a window of W x H: scale, and the offsets of the
# letterbox, as the player sees it (the picture is centred, its shape kept).
# Sets SCALE_NUM/SCALE_DEN (scale = NUM/DEN), OFF_X, OFF_Y, FIT_W, FIT_H.
fit() {
  local w=$1 h=$2
  FIT_W=$w FIT_H=$h
  if [ $((w * 600)) -le $((h * 950)) ]; then
    SCALE_NUM=$w SCALE_DEN=950
  else
    SCALE_NUM=$h SCALE_DEN=600
  fi
  OFF_X=$(((w - 950 * SCALE_NUM / SCALE_DEN) / 2))
  OFF_Y=$(((h - 600 * SCALE_NUM / SCALE_DEN) / 2))
}
# sx X / sy Y: a point of the picture in window pixels (its scaled centre).
sx() { echo $((OFF_X + (2 * $1 + 1) * SCALE_NUM / (2 * SCALE_DEN))); }
sy() { echo $((OFF_Y + (2 * $1 + 1) * SCALE_NUM / (2 * SCALE_DEN))); }

# The screens of game_driver.sh, looked for where the scaled picture has them.
scaled_title_shown() { [ "$(count 0 "$(sy 130)" "$(sx 949)" "$(sy 210)" 84D600)" -gt 500 ]; }
scaled_tutorial_shown() { [ "$(count 0 "$(sy 30)" "$(sx 949)" "$(sy 120)" 0F9B87)" -gt 1000 ]; }

# aim_lands X Y: with the pointer moved to where the scaled picture shows the
# point X, Y of a black part of the title, the crosshair's aim point (yellow,
# FFF078, smoothed by the scaling) is drawn right under the pointer: the game
# reads the pointer where the player sees it. A wrong mapping puts it tens of
# pixels away, away from the middle of the screen.
aim_lands() {
  local wx wy tries=0 dx dy colour
  wx=$(sx "$1") wy=$(sy "$2")
  xdotool mousemove --window "$WIN" "$wx" "$wy"
  while :; do
    dump_window
    for dy in -1 0 1; do
      for dx in -1 0 1; do
        colour=$(pixel $((wx + dx)) $((wy + dy)))
        [ $((16#${colour:0:2})) -ge 128 ] && [ $((16#${colour:2:2})) -ge 128 ] && return 0
      done
    done
    tries=$((tries + 1))
    [ $tries -gt 20 ] && return 1
    sleep 0.1
  done
}

# click_scaled_start WHERE: clicks "スタート" where the scaled picture shows
# it until the tutorial opens.
click_scaled_start() {
  local tries=0
  until scaled_tutorial_shown; do
    tries=$((tries + 1))
    [ $tries -gt 5 ] && fail "${1}a click on the scaled スタート did not open the tutorial"
    click "$(sx 360)" "$(sy 315)"
    sleep 0.5
    dump_window
  done
}

# letterboxed: the ranking board, scaled into the whole window (fit), with
# black bars outside the picture and the picture right inside them (the
# board's light top band, its dark side band). The board stands still once
# faded in, so nothing hurries these checks.
letterboxed() {
  local w=$FIT_W h=$FIT_H
  if [ "$OFF_Y" -gt 2 ]; then
    [ "$(pixel $((w / 3)) $((OFF_Y / 2)))" = 000000 ] || return 1
    [ "$(pixel $((w / 3)) $((h - 1 - OFF_Y / 2)))" = 000000 ] || return 1
    [ "$(pixel $((w / 2)) "$(sy 5)")" != 000000 ] || return 1
  fi
  if [ "$OFF_X" -gt 2 ]; then
    [ "$(pixel $((OFF_X / 2)) $((h / 2)))" = 000000 ] || return 1
    [ "$(pixel $((w - 1 - OFF_X / 2)) $((h / 2)))" = 000000 ] || return 1
    [ "$(pixel "$(sx 5)" $((h / 2)))" != 000000 ] || return 1
  fi
}

# still_for SECONDS: true when two dumps SECONDS apart are the same picture.
# During a stage the clock and the soldiers change it every second.
still_for() {
  dump_window && cp "$WORK/screen.xwd" "$WORK/before.xwd"
  sleep "$1"
  dump_window && cmp -s "$WORK/before.xwd" "$WORK/screen.xwd"
}

started=$(date +%s)
SCREEN_W=1280 SCREEN_H=1024  # 5:4, so fullscreen letterboxes above and below
start_xvfb "${SCREEN_W}x${SCREEN_H}"
make_game_folder
start_window_manager
start_game
wait_window
wait_for title_shown 20
[ "$(window_size)" = 950x600 ] || fail "the window opened at $(window_size), not 950x600"
xprop -id "$(xdotool getactivewindow)" WM_NAME | grep -q '"Varnholt"' || fail "the new window did not take the focus"

# F11: fullscreen over the whole screen, the picture scaled; F11: back.
press F11
wait_size "${SCREEN_W}x${SCREEN_H}" 10 "fullscreen after F11"
net_state | grep -q _NET_WM_STATE_FULLSCREEN || fail "the window manager does not see the window as fullscreen"
fit $SCREEN_W $SCREEN_H
wait_for scaled_title_shown 10
press F11
wait_size 950x600 10 "the window after F11 again"
wait_for title_shown 10
net_state | grep -q _NET_WM_STATE_FULLSCREEN && fail "still fullscreen for the window manager after F11 again"
echo "window manager: F11 to fullscreen and back"

# The ranking board, once faded in: Alt+Enter to fullscreen, letterboxed;
# Alt+Enter back; maximised, letterboxed; restored.
click 600 315
wait_for board_button_ready 60
press alt+Return
wait_size "${SCREEN_W}x${SCREEN_H}" 10 "fullscreen after Alt+Enter"
fit $SCREEN_W $SCREEN_H
wait_for letterboxed 10
press alt+Return
wait_size 950x600 10 "the window after Alt+Enter again"
wait_for board_button_ready 10
echo "window manager: Alt+Enter to fullscreen and back; letterboxed at ${OFF_X},${OFF_Y}"

xdotool key ctrl+alt+Up
tries=0
while [ "$(window_size)" = 950x600 ]; do
  tries=$((tries + 1))
  [ $tries -gt 100 ] && fail "the window did not maximise"
  sleep 0.1
done
sleep 0.3
net_state | grep -q _NET_WM_STATE_MAXIMIZED_VERT || fail "the window manager does not see the window maximised"
size=$(window_size)
max_w=${size%x*} max_h=${size#*x}
if [ "$max_w" -lt $((SCREEN_W - 20)) ] || [ "$max_h" -lt $((SCREEN_H - 60)) ]; then
  fail "maximised to $size only"
fi
fit "$max_w" "$max_h"
wait_for letterboxed 10
xdotool key ctrl+alt+Up
wait_size 950x600 10 "the window restored"
wait_for board_button_ready 10
echo "window manager: maximised to $size, letterboxed at ${OFF_X},${OFF_Y}; restored to 950x600"

# Fullscreen title: the crosshair under the pointer, and a click on
# "スタート" where the scaled picture shows it opens the tutorial.
click 850 52
wait_for title_shown 20
press F11
wait_size "${SCREEN_W}x${SCREEN_H}" 10 "fullscreen on the title"
fit $SCREEN_W $SCREEN_H
wait_for scaled_title_shown 10
aim_lands 200 450 || fail "fullscreen: the crosshair is not drawn under the pointer"
click_scaled_start ""
press F11
wait_size 950x600 10 "the window after fullscreen on the title"
wait_for tutorial_shown 10
echo "window manager: fullscreen, the crosshair under the pointer, a scaled click landed"

# Focus, in a stage: the soldiers come and the clock runs, so the picture
# changes every second while the game goes on. Another window takes the
# focus: the game stands still; the focus back: it goes on.
press s
wait_for stage_shown 20
still_for 1.5 && fail "the stage stood still while the game had the focus"
xmessage -name varnholt-other -geometry 200x80+0+0 "another window" 2>/dev/null &
OTHER_PID=$!
other=""
for _ in $(seq 50); do
  other=$(xdotool search --classname '^varnholt-other$' 2>/dev/null | head -n 1)
  [ -n "$other" ] && break
  sleep 0.1
done
[ -n "$other" ] || fail "the other window did not open"
xdotool windowactivate --sync "$other" 2>/dev/null
sleep 0.5  # the game sees the focus go at its next frame
still_for 1.5 || fail "the game went on without the focus"
game_running || fail "the game ended when it lost the focus"
xdotool windowactivate --sync "$WIN" 2>/dev/null
sleep 0.5
dump_window
stage_shown || fail "the stage had ended before the focus came back"
still_for 1.5 && fail "the game stood still after the focus came back"
kill "$OTHER_PID" 2>/dev/null
OTHER_PID=""
echo "window manager: focus lost stands the game still, focus back goes on"

# Closed by the window manager (Alt+F4: openbox sends WM_DELETE_WINDOW).
xdotool key alt+F4
wait_game_exit 20
[ "$GAME_STATUS" = 0 ] || fail "the game ended with status $GAME_STATUS when the window manager closed it, not 0"
echo "window manager: closed by the window manager, status 0"
stop_window_manager
kill "$XVFB_PID" 2>/dev/null
wait "$XVFB_PID" 2>/dev/null
XVFB_PID=""

# High DPI, as far as X can pretend: a 2560x1600 screen that says 192 dpi
# (Xvfb -dpi, Xft.dpi in the root window's resources) and the toolkit scales
# set to 2. SDL 2.26 on X11 keeps one pixel a window pixel, so the window
# opens at the picture's size; in fullscreen the picture is scaled by 2.67,
# and the crosshair and a click land where the player sees them.
SCREEN_W=2560 SCREEN_H=1600
start_xvfb "${SCREEN_W}x${SCREEN_H}" -dpi 192
start_window_manager  # first: the X server keeps root properties while a client stays
xprop -root -format RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	192"
xprop -root RESOURCE_MANAGER | grep -q 'Xft.dpi:.*192' || fail "Xft.dpi could not be set"
export GDK_SCALE=2 QT_SCALE_FACTOR=2
start_game
wait_window
wait_for title_shown 20
[ "$(window_size)" = 950x600 ] || fail "at 192 dpi the window opened at $(window_size)"
press F11
wait_size "${SCREEN_W}x${SCREEN_H}" 10 "fullscreen at 192 dpi"
fit $SCREEN_W $SCREEN_H
wait_for scaled_title_shown 10
aim_lands 900 40 || fail "at 192 dpi the crosshair is not drawn under the pointer"
click_scaled_start "at 192 dpi "
xdotool key alt+F4
wait_game_exit 20
[ "$GAME_STATUS" = 0 ] || fail "at 192 dpi the game ended with status $GAME_STATUS, not 0"
echo "window manager: 192 dpi, fullscreen scaled by $SCALE_NUM/$SCALE_DEN, the click landed"
echo "window manager: passed in $(($(date +%s) - started)) s"
