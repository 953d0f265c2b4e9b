#!/bin/sh
# The browser edition's Shift-JIS texts: every game file with its literals
# spelled out by web/sjis_literals.py, compiled without -fexec-charset, gives
# the same object, bytes of every text included, as the file itself compiled
# by GCC with -fexec-charset=CP932 (the Linux and Windows builds' way); and
# compiled by emscripten as the browser edition is, it holds each of GCC's
# CP932 texts byte for byte.
#   tests/web/sjis_literals.sh SOURCE_ROOT
set -eu
root=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export NODE_PATH=/usr/share/nodejs
flags="-std=c++17 -O1 -g0 -I$root/src -DVARNHOLT_VERSION=\"1.0\" -finput-charset=UTF-8"
checked=0
with_text=0
for source in "$root"/src/game/*.cpp "$root"/src/shell/*.cpp "$root"/src/play/*.cpp "$root"/src/screens/*.cpp \
  "$root"/src/ranking/*.cpp; do
  name=$(echo "${source#"$root"/src/}" | tr / _)
  python3 "$root/web/sjis_literals.py" "$source" "$work/$name"
  g++ $flags -fexec-charset=CP932 -c "$source" -o "$work/gcc.o"
  g++ $flags -c "$work/$name" -o "$work/escaped.o"
  strip --strip-all "$work/gcc.o" "$work/escaped.o"
  if ! cmp -s "$work/gcc.o" "$work/escaped.o"; then
    echo "FAIL: ${source#"$root"/} compiles to other bytes once its texts are spelled out" >&2
    exit 1
  fi
  checked=$((checked + 1))
  # The texts, without the numbers GCC keeps beside them (.rodata.cst*: a
  # double's bytes are no text, and emscripten puts them in its code).
  sections=$(objdump -h "$work/gcc.o" | awk '$2 ~ /^\.rodata/ && $2 !~ /^\.rodata\.cst/ { printf " --only-section=%s", $2 }')
  [ -n "$sections" ] || continue  # no text at all
  # shellcheck disable=SC2086
  objcopy -O binary $sections "$work/gcc.o" "$work/gcc.rodata"
  texts=$(python3 -c 'import sys
data = open(sys.argv[1], "rb").read()
print(sum(1 for piece in data.split(b"\0") if any(byte >= 0x80 for byte in piece)))' "$work/gcc.rodata")
  [ "$texts" -gt 0 ] || continue
  with_text=$((with_text + 1))
  em++ -std=c++17 -O1 -I"$root/src" -DVARNHOLT_VERSION=\"1.0\" -c "$work/$name" -o "$work/em.o"
  if ! python3 -c 'import sys
data = open(sys.argv[1], "rb").read()
wasm = open(sys.argv[2], "rb").read()
missing = [p for p in data.split(b"\0") if any(b >= 0x80 for b in p) and p not in wasm]
sys.exit(1 if missing else 0)' "$work/gcc.rodata" "$work/em.o"; then
    echo "FAIL: ${source#"$root"/}: emscripten's object lacks a CP932 text of GCC's" >&2
    exit 1
  fi
done
# A generator that spelled nothing out would pass the comparison for files
# without texts only: the game's screens hold many.
if [ "$with_text" -eq 0 ]; then
  echo "FAIL: no file had a text beyond ASCII spelled out" >&2
  exit 1
fi
echo "PASS: $checked game files, $with_text with Shift-JIS texts, compile to GCC's CP932 bytes (emscripten's too)"
