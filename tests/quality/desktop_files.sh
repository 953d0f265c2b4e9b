#!/bin/bash
# The files that tell the desktop about the game: the menu entry passes
# desktop-file-validate and opens the replay file type that the
# shared-mime-info entry defines, passing the file (%f); the AppStream metadata passes appstreamcli's pedantic
# validation (offline: the screenshot addresses are not fetched), the manual
# page formats without a warning, all of them name the game by one id, and
# the release in the metadata is the version being built. Skips (status 77)
# when desktop-file-validate or appstreamcli is missing.
#   desktop_files.sh SOURCE_DIR APP_ID VERSION
set -u
source_dir=$1 id=$2 version=$3
desktop="$source_dir/dist/$id.desktop"
metainfo="$source_dir/dist/$id.metainfo.xml"
mime="$source_dir/dist/$id.mime.xml"
status=0
fail() { echo "FAIL: $*"; status=1; }

for tool in desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (Debian packages desktop-file-utils, appstream)"; exit 77; }
done

if ! out=$(desktop-file-validate "$desktop" 2>&1) || [ -n "$out" ]; then
  fail "desktop-file-validate: $out"
fi

# Errors, warnings and pedantic remarks all fail; infos are shown only.
out=$(appstreamcli validate --pedantic --no-net --no-color "$metainfo" 2>&1)
echo "$out"
echo "$out" | grep -q '^[EWP]:' && fail "appstreamcli validate --pedantic has remarks"

if command -v groff >/dev/null; then
  out=$(LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 "$source_dir/dist/varnholt.6" 2>&1)
  [ -z "$out" ] || fail "the manual page has warnings: $out"
fi

type=$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$mime")
[ -n "$type" ] || fail "$mime names no type"
grep -qx "MimeType=$type;" "$desktop" || fail "the menu entry does not open $type"
grep -qx 'Exec=varnholt %f' "$desktop" || fail "the menu entry does not pass the file it opens (%f)"

icon=$(sed -n 's/^Icon=//p' "$desktop")
[ "$icon" = "$id" ] || fail "the menu entry's icon is '$icon', not $id"
grep -q "<id>$id</id>" "$metainfo" || fail "the metadata's id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the metadata does not launch $id.desktop"
newest=$(grep -o '<release version="[^"]*"' "$metainfo" | head -n 1 | cut -d '"' -f 2)
[ "$newest" = "$version" ] || fail "the newest release in the metadata is '$newest', the build is $version"
changelog=$(head -n 1 "$source_dir/debian/changelog" | sed -n 's/^varnholt (\([^-)]*\).*/\1/p')
[ "$changelog" = "$version" ] || fail "debian/changelog is at '$changelog', the build is $version"
[ $status = 0 ] && echo "desktop files: valid, one id ($id), release $version"
exit $status
