#!/bin/bash
# The game as installed (cmake --install into a folder of its own), started
# through its launcher from another folder, as a player or a file manager
# starts it:
# - every option that `varnholt --help` lists with a FILE, in both spellings
#   (--name FILE and --name=FILE), and a file named alone, reach the program
#   as full paths from the caller's folder, though the launcher moves to the
#   player's folder; a real replay so named verifies; an empty name stays
#   empty (status 2); every other word is left as it is;
# - the replay file type: with the installed shared-mime-info entry, a replay
#   is known by its name (*.replay) and by its magic under any name, the
#   type has its icon, and the menu entry opens it (MimeType=, %f).
# Skips (status 77) when update-mime-database or gio is missing.
#   installed.sh BUILD_DIR SOURCE_DIR
set -u
build=$1 source_dir=$2
golden=$source_dir/tests/replays/esc-mid-stage.replay
work=$(mktemp -d /tmp/varnholt-installed-XXXXXX)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || {
  cat "$work/install.log"
  echo "FAIL: cmake --install"
  exit 1
}
launcher=$prefix/games/varnholt
[ -x "$launcher" ] || { echo "FAIL: no launcher at $launcher"; exit 1; }

# The caller's folder, and a player's folder of its own.
caller=$work/caller
mkdir -p "$caller/runs" "$work/home"
cp "$golden" "$caller/runs/golden.replay"
# launch WORD...: the launcher from the caller's folder; sets out and code.
launch() {
  out=$(cd "$caller" && env HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" \
    XDG_RUNTIME_DIR="$work" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$launcher" "$@" 2>&1)
  code=$?
}

# expect STATUS PATTERN WHAT: the last launch ended with STATUS, and what it
# printed matches the glob PATTERN.
expect() {
  # shellcheck disable=SC2053  # the pattern is a glob
  [ "$code" = "$1" ] && [[ "$out" == $2 ]] && return 0
  fail "$3: status $code: $out"
}

# The options that take a file, as the program's own help lists them.
mapfile -t file_options < <("$prefix/libexec/varnholt/varnholt" --help | sed -n 's/^  \(--[a-z-]*\) FILE .*/\1/p')
[ "${#file_options[@]}" -ge 3 ] || fail "--help lists ${#file_options[*]} options with a FILE: ${file_options[*]}"

# A file that is not there: the program's line names the path it was given.
missing=runs/none.replay
for option in "${file_options[@]}"; do
  for words in "$option|$missing" "$option=$missing"; do
    IFS='|' read -r -a args <<<"$words"
    launch "${args[@]}"
    case "$out" in
      *"$caller/$missing"*) echo "ok: ${args[*]} reached the program as $caller/$missing" ;;
      *) fail "${args[*]}: the program was not given the full path (status $code): $out" ;;
    esac
  done
done
for args in "$missing" "--mute|$missing" "--|$missing" "$caller/$missing"; do
  IFS='|' read -r -a words <<<"$args"
  launch "${words[@]}"
  expect 2 "*cannot read the replay $caller/$missing*" "${words[*]}: not watched from its full path"
done
echo "ok: a file named alone (also after --mute, after --, or a full path) is watched from its full path"

# A real replay, named from the caller's folder in both spellings.
for args in "--verify|runs/golden.replay" "--verify=runs/golden.replay"; do
  IFS='|' read -r -a words <<<"$args"
  launch "${words[@]}"
  expect 0 "$caller/runs/golden.replay: *, ok*" "${words[*]}"
done
echo "ok: --verify runs/golden.replay and --verify=runs/golden.replay: $out"

# What is not a file stays as it is: an empty name is refused as empty,
# an unknown option is reported as typed.
launch --verify=
expect 2 "*option '--verify' requires a file name, not an empty one*" "--verify="
launch --verify ''
expect 2 "*option '--verify' requires a file name, not an empty one*" "--verify ''"
launch ''
expect 2 "*an empty file name*" "an empty word"
launch --fulscreen=runs/x
expect 2 "*unrecognized option '--fulscreen'*" "--fulscreen=runs/x"
launch --help
expect 0 "Usage:*" "--help through the launcher"
echo "ok: empty names, unknown options and --help pass unchanged"

# The replay file type, as the desktop sees it once installed.
for tool in update-mime-database gio; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (Debian packages shared-mime-info, libglib2.0-bin)"; exit 77; }
done
share=$prefix/share
update-mime-database "$share/mime" || fail "update-mime-database refused the entry"
cp "$golden" "$work/run.replay"
cp "$golden" "$work/renamed.dat"
printf 'VARNRPLY and then anything' >"$work/magic-only"
for file in run.replay renamed.dat magic-only; do
  type=$(XDG_DATA_HOME="$share" XDG_DATA_DIRS="$share:/usr/share" gio info -a standard::content-type \
    "$work/$file" | sed -n 's/^ *standard::content-type: //p')
  [ "$type" = application/x-varnholt-replay ] || fail "$file is taken for '$type'"
done
echo "ok: a replay is application/x-varnholt-replay by its name and by its magic"
for icon in "$share"/icons/hicolor/{48x48,64x64,128x128,256x256}/mimetypes/application-x-varnholt-replay.png \
  "$share/icons/hicolor/scalable/mimetypes/application-x-varnholt-replay.svg"; do
  [ -s "$icon" ] || fail "no icon for the type: $icon"
done
desktop=$(ls "$share"/applications/*.desktop)
grep -qx 'MimeType=application/x-varnholt-replay;' "$desktop" || fail "the menu entry does not open the type"
grep -qx 'Exec=varnholt %f' "$desktop" || fail "the menu entry does not pass the file (%f)"
[ $status = 0 ] && echo "installed: the launcher, the options and the replay type agree"
exit $status
