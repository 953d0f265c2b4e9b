#!/bin/bash
# Kills the ranking save with SIGKILL at random moments, many times, and
# checks after every kill that ranking.txt is whole: byte for byte the ranking
# before the save that was running, or the one after it.
#   kill_test.sh SAVE_LOOP_PROGRAM [kills, default 200] [folder, default a temp folder]
set -u
program=$1
kills=${2:-200}
folder=${3:-$(mktemp -d)}
mkdir -p "$folder/ranking"
"$program" prepare "$folder" || { echo "kill test: cannot prepare $folder"; exit 1; }

last=9          # the prepared file is save 9
mid_save=0      # kills that left the half-written file beside the ranking
for ((i = 1; i <= kills; i++)); do
  rm -f "$folder/out"
  "$program" save "$folder" >"$folder/out" &
  pid=$!
  # A random moment: 0 to 40 ms after the start (a save takes a few ms).
  sleep "0.0$(printf '%02d' $((RANDOM % 40)))"
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  reported=$(tail -n 1 "$folder/out" 2>/dev/null)
  [ -n "$reported" ] && last=$reported
  [ -e "$folder/ranking/ranking.txt.new" ] && mid_save=$((mid_save + 1))
  if ! now=$("$program" check "$folder" "$last"); then
    echo "kill test: FAILED after kill $i (last save reported: $last)"
    exit 1
  fi
  last=$now
done
echo "kill test: $kills kills, the file was whole after every one; $mid_save kills struck between" \
     "writing the new file and renaming it; the ranking reached save $last"
[ $# -lt 3 ] && rm -rf "$folder"
exit 0
