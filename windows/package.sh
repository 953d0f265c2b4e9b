#!/bin/sh
# Lays out the Windows edition and packs it: the portable zip
# Varnholt-<version>-win64.zip and the installer Varnholt-<version>-setup.exe
# (Debian's NSIS, windows/varnholt.nsi), both in the build folder.
#   windows/package.sh BUILD DEPS
# The folder Varnholt-<version>-win64/ holds varnholt.exe, the DLLs it loads
# (found by reading the exe's imports, and theirs), img/, sound/, the
# shipped ranking, the IPA fonts and every licence.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$(cd "$1" && pwd)
deps=$2
mingw=/usr/x86_64-w64-mingw32

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name=Varnholt-$version-win64
stage=$build/$name
rm -rf "$stage"
mkdir -p "$stage/ranking" "$stage/fonts" "$stage/licences"

cp "$build/varnholt.exe" "$stage/"
# The DLLs the exe imports, and those they import, from the cross-built
# libraries and MinGW's zlib; Windows' own DLLs are left out.
imports() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'; }
pending=$stage/varnholt.exe
while [ -n "$pending" ]; do
  next=""
  for file in $pending; do
    for dll in $(imports "$file"); do
      [ -e "$stage/$dll" ] && continue
      for folder in "$deps/bin" "$mingw/lib" "$mingw/bin"; do
        if [ -f "$folder/$dll" ]; then
          cp "$folder/$dll" "$stage/"
          x86_64-w64-mingw32-strip --strip-unneeded "$stage/$dll"
          next="$next $stage/$dll"
          break
        fi
      done
    done
  done
  pending=$next
done
x86_64-w64-mingw32-strip --strip-unneeded "$stage/varnholt.exe"

cp -r "$root/img" "$root/sound" "$stage/"
cp "$root/ranking/default-ranking.txt" "$stage/ranking/"
# The two faces the game asks for (IPAGothic, IPAMincho); the proportional
# ones it never names stay out (14 MB).
cp /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf /usr/share/fonts/opentype/ipafont-mincho/ipam.ttf "$stage/fonts/"
# Licences: the IPA fonts', every library's (Debian's copyright files), and
# the MinGW-w64 runtime's (libgcc, libstdc++ and winpthread are inside the
# exe).
cp /usr/share/doc/fonts-ipafont-gothic/copyright "$stage/licences/fonts-ipafont.txt"
cp /usr/share/doc/fonts-ipafont-gothic/Readme_IPAfont00303.txt "$stage/licences/"
cp "$deps"/licences/*.txt "$stage/licences/"
cp /usr/share/doc/libz-mingw-w64-dev/copyright "$stage/licences/zlib.txt"
cp /usr/share/doc/mingw-w64-common/copyright "$stage/licences/mingw-w64-runtime.txt"
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/licences/gcc-runtime.txt"
cat > "$stage/README.txt" <<TEXT
Varnholt $version for 64-bit Windows

Start varnholt.exe. This folder is the whole game: it keeps the ranking
(ranking\ranking.txt, made from ranking\default-ranking.txt at the first
start), the replays and the settings beside the exe, so it may live on a
USB stick. The installer edition keeps them in %APPDATA%\Varnholt instead.

From a console: varnholt.exe --help lists the options and exit statuses.
The fonts are IPA Gothic and IPA Mincho (licences\fonts-ipafont.txt); each
library's licence is in licences\.
TEXT
# Windows' own line ends for the texts a player opens in Notepad.
sed -i 's/$/\r/' "$stage/README.txt"

# The portable zip, with the files in a fixed order, no extra fields, and
# every file dated as the build (SOURCE_DATE_EPOCH, from windows/build.sh):
# one commit packs to the same bytes.
zip_file=$build/$name.zip
rm -f "$zip_file"
find "$stage" -exec touch -h -d "@${SOURCE_DATE_EPOCH:-0}" {} +
(cd "$build" && find "$name" -print | LC_ALL=C sort | TZ=UTC zip -q -X -D "$zip_file" -@)

# The installer: everything in the folder, plus the mark that tells the game
# it was installed (see src/platform/places_windows.cpp). The uninstaller
# removes exactly the files listed here.
list=$build/installed-files.nsh
(cd "$stage" && find . -type f | LC_ALL=C sort | sed 's|^\./||; s|/|\\|g; s|.*|  Delete "$INSTDIR\\&"|') > "$list"
(cd "$stage" && find . -mindepth 1 -type d | LC_ALL=C sort -r | sed 's|^\./||; s|/|\\|g; s|.*|  RMDir "$INSTDIR\\&"|') >> "$list"
setup=$build/Varnholt-$version-setup.exe
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$stage" -DFILES="$list" -DOUTFILE="$setup" \
  -DICON="$build/windows/varnholt.ico" "$here/varnholt.nsi"

echo "package: $zip_file"
echo "package: $setup"
