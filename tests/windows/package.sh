#!/bin/bash
# What the Windows edition carries, read from its files (no Wine):
#   - the game's and the replay's icons hold 16, 24, 32, 48 and 256 pixel
#     pictures (the title bar, the taskbar, Explorer's lists and large icons),
#     each entry's picture of the size its directory says;
#   - varnholt.exe's header names Windows 7 (6.1), the oldest the manifest
#     names, and its version information has the copyright;
#   - setup.exe has version information with the copyright and a manifest
#     with DPI awareness;
#   - the zip's README.txt is UTF-8 with a byte order mark and CR LF line
#     ends, in Japanese and English, with the controls; the zip holds
#     Varnholt's own licences beside the libraries'.
#   package.sh BUILD_FOLDER   (windows/build.sh's folder)
set -u
build=$(realpath "$1")
fail() {
  echo "FAIL: $*"
  exit 1
}
command -v x86_64-w64-mingw32-objdump >/dev/null || { echo "SKIP: no x86_64-w64-mingw32-objdump"; exit 77; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
exe=$build/varnholt.exe
setup=$build/Varnholt-$version-setup.exe
zip_file=$build/Varnholt-$version-win64.zip

for icon in "$build/windows/varnholt.ico" "$build/windows/varnholt-replay.ico"; do
  sizes=$(python3 - "$icon" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
reserved, kind, count = struct.unpack("<HHH", data[:6])
if reserved != 0 or kind != 1:
    sys.exit("not an icon")
sizes = []
for i in range(count):
    width, height, _, _, _, bits, length, offset = struct.unpack("<BBBBHHII", data[6 + 16 * i:22 + 16 * i])
    width, height = width or 256, height or 256
    picture = data[offset:offset + length]
    if picture[:8] == b"\x89PNG\r\n\x1a\n":
        real = struct.unpack(">II", picture[16:24])
    else:
        # A bitmap's height counts its mask too.
        w, h = struct.unpack("<ii", picture[4:12])
        real = (w, h // 2)
    if real != (width, height) or width != height:
        sys.exit(f"entry {i} says {width}x{height}, its picture is {real[0]}x{real[1]}")
    sizes.append(width)
print(" ".join(map(str, sorted(sizes))))
PY
  ) || fail "$(basename "$icon"): $sizes"
  for size in 16 24 32 48 256; do
    case " $sizes " in *" $size "*) ;; *) fail "$(basename "$icon") has no $size pixel picture (it has: $sizes)" ;; esac
  done
  echo "$(basename "$icon"): $sizes pixels"
done

header=$(x86_64-w64-mingw32-objdump -p "$exe" | grep -E '^(Major|Minor)(OSystem|Subsystem)Version' | awk '{ print $2 }' | tr '\n' .)
[ "$header" = "6.1.6.1." ] || fail "varnholt.exe's header names OS and subsystem version ${header%.}, not 6.1.6.1 (Windows 7)"
grep -q 35138b9a-5d96-4fbd-8e2d-a2440225f93a "$(dirname "$0")/../../windows/varnholt.manifest" ||
  fail "the manifest does not name Windows 7 as the oldest"
echo "varnholt.exe: OS and subsystem version 6.1 (Windows 7), as the manifest"

# version_string FILE NAME: the value of NAME in FILE's version information.
version_string() {
  python3 - "$1" "$2" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
key = sys.argv[2].encode("utf-16-le") + b"\0\0"
at = data.find(key)
if at < 0:
    sys.exit(0)
at += len(key)
at += (-at) % 4  # the value starts on a 32-bit boundary
end = at
while data[end:end + 2] != b"\0\0":
    end += 2
print(data[at:end].decode("utf-16-le"))
PY
}
for file in "$exe" "$setup"; do
  copyright=$(version_string "$file" LegalCopyright)
  case $copyright in *"Copyright"*"Varnholt developers"*) ;; *) fail "$(basename "$file") has no copyright in its version information" ;; esac
  echo "$(basename "$file"): LegalCopyright \"$copyright\", ProductVersion $(version_string "$file" ProductVersion)"
done
grep -aq '<dpiAware[^>]*>true' "$setup" || fail "setup.exe's manifest has no DPI awareness"

readme=$(mktemp)
trap 'rm -f "$readme"' EXIT
unzip -p "$zip_file" "Varnholt-$version-win64/README.txt" >"$readme" || fail "the zip has no README.txt"
[ "$(head -c 3 "$readme" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "README.txt has no UTF-8 byte order mark"
iconv -f UTF-8 -t UTF-8 "$readme" >/dev/null 2>&1 || fail "README.txt is not UTF-8"
[ "$(grep -c $'\r$' "$readme")" = "$(wc -l <"$readme")" ] || fail "README.txt has lines without CR LF"
for text in 遊び方 'How to play' 左ボタンで撃つ 'the left button fires' 'Esc' 'F11'; do
  grep -q "$text" "$readme" || fail "README.txt does not say: $text"
done
echo "README.txt: UTF-8 with a byte order mark, $(wc -l <"$readme") lines all CR LF, the controls in Japanese and English"
licences=$(unzip -Z1 "$zip_file" | sed -n "s|^Varnholt-$version-win64/licences/||p" | tr '\n' ' ')
unzip -p "$zip_file" "Varnholt-$version-win64/licences/varnholt.txt" 2>/dev/null | grep -q '^License: CC-BY-4.0' ||
  fail "the zip has no licences/varnholt.txt with the pictures' and sounds' licence (it has: $licences)"
unzip -p "$zip_file" "Varnholt-$version-win64/licences/varnholt.txt" | grep -q '^License: Expat' ||
  fail "licences/varnholt.txt lacks the code's licence"
for library in libsdl2.txt curl.txt fonts-ipafont.txt; do
  case " $licences " in *" $library "*) ;; *) fail "the zip's licences/ lacks $library" ;; esac
done
echo "licences/: $licences"
