#!/bin/bash
# The Windows edition under Wine beside the Linux build, in one run on one
# Xvfb: the time from start to the title's first frame (the window dumped
# every 50 ms until the title shows, so the figure is the first dump that
# shows it), then the game's CPU use on the title over 10 s as a percentage
# of one core (under Wine, the exe's process; the wineserver's share beside
# it). Both draw with SDL's software renderer, as the pixel tests do; last,
# the Windows edition as it chooses by itself (SDL's default renderer, or
# the window's surface where that renderer's frames cost the CPU too much).
#   bench/windows.sh LINUX_GAME XWD_PIXEL WINDOWS_FOLDER
# (make windows makes WINDOWS_FOLDER: build-windows/Varnholt-<version>-win64)
set -u
LINUX_GAME=$(realpath "$1")
XWD_PIXEL=$(realpath "$2")
STAGE=$(realpath "$3")
GAME=$LINUX_GAME
measured=${VARNHOLT_CPU_SECONDS:-10}
cd "$(dirname "$0")/.."
# shellcheck source=tests/quality/game_driver.sh
source tests/quality/game_driver.sh

# The wineserver of this run's own prefix (its WINEPREFIX in its
# environment), not the newest of the machine, which may be another run's.
own_wineserver() {
  local pid
  for pid in $(pgrep '^wineserver' 2>/dev/null); do
    if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX"; then
      echo "$pid"
      return
    fi
  done
}
cpu_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat" 2>/dev/null || echo 0; }
now_ms() { date +%s%3N; }

# measure NAME [own]: the game in WORK, started now, drawing through SDL's
# software renderer (own: as the game chooses, SDL_RENDER_DRIVER unset);
# prints one line.
measure() {
  local started shown hz game0 game1 server0 server1 server_pid
  started=$(now_ms)
  if [ "${2:-}" = own ]; then start_game env -u SDL_RENDER_DRIVER; else start_game env SDL_RENDER_DRIVER=software; fi
  WIN=""
  while [ -z "$WIN" ]; do
    game_running || fail "$1: the game ended before its window opened"
    WIN=$(xdotool search --name '^Varnholt$' 2>/dev/null | head -n 1)
    [ -z "$WIN" ] && sleep 0.05
  done
  until dump_window && title_shown; do
    game_running || fail "$1: the game ended before the title"
    [ $(($(now_ms) - started)) -gt 120000 ] && fail "$1: no title within 120 s"
    sleep 0.05
  done
  shown=$(($(now_ms) - started))
  sleep 1
  hz=$(getconf CLK_TCK)
  server_pid=""
  [ -n "${WINEPREFIX:-}" ] && server_pid=$(own_wineserver)
  game0=$(cpu_ticks "$GAME_PID")
  server0=$([ -n "$server_pid" ] && cpu_ticks "$server_pid" || echo 0)
  sleep "$measured"
  game1=$(cpu_ticks "$GAME_PID")
  server1=$([ -n "$server_pid" ] && cpu_ticks "$server_pid" || echo 0)
  press Escape
  wait_game_exit 30
  awk -v name="$1" -v ms="$shown" -v g=$((game1 - game0)) -v w=$((server1 - server0)) -v hz="$hz" -v s="$measured" \
    'BEGIN { printf "  %-22s start to title %6d ms   title CPU %5.1f %% of one core   (wineserver %4.1f %%)\n",
             name, ms, 100 * g / hz / s, 100 * w / hz / s }'
}

require_x_tools
start_xvfb
echo "== start-up and title CPU, Linux build and Windows edition under Wine, ${measured} s each"
make_game_folder
measure "Linux (native)"
rm -rf "$WORK"
# shellcheck source=tests/windows/wine_driver.sh
source tests/windows/wine_driver.sh
require_wine
wine_start_prefix
make_windows_folder "$STAGE"
measure "Windows (Wine, 1st)"
measure "Windows (Wine, 2nd)"
measure "Windows (its own choice)" own
