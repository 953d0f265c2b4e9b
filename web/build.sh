#!/bin/sh
# The browser edition, built here (make web): the libraries from Debian's
# sources (web/build-deps.sh, cached), then the game and the verifier with
# Debian's emscripten, into the output folder:
#   index.html, varnholt.js, varnholt.wasm, varnholt.data  the page
#   verify.js, verify.wasm                                 the verifier (node)
# CMake's own files stay beside it, in OUTPUT.cmake/: the output folder is
# what varnholt-ranking serve --web serves, and holds nothing else.
#   web/build.sh [output folder, default build-web]
#   web/build.sh --prepare   only what needs root: the Debian packages and
#                            the deb-src entry
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
output=${1:-build-web}
jobs=${JOBS:-2}

"$root/tools/install-deps.sh" emscripten binaryen nodejs python3 fonttools nlohmann-json3-dev \
  fonts-ipafont-gothic fonts-ipafont-mincho
if [ "$output" = --prepare ]; then
  exec "$here/build-deps.sh" --prepare
fi
deps=$("$here/build-deps.sh")
mkdir -p "$output"
output=$(cd "$output" && pwd)

# emcc needs Debian's node-acorn, which the machine's node does not look for;
# its configure-time checks run under node without the flag it refuses.
export NODE_PATH=/usr/share/nodejs
rm -rf "$output/cmake"  # where the build tree was kept before
nice emcmake cmake -S "$root" -B "$output.cmake" -DVARNHOLT_WEB_DEPS="$deps" -DVARNHOLT_WEB_OUTPUT="$output" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="/usr/bin/node;--no-experimental-fetch" -DCMAKE_BUILD_TYPE=Release \
  -DVARNHOLT_TESTS=OFF -DVARNHOLT_SERVER=OFF -DVARNHOLT_QUALITY=OFF -DVARNHOLT_WINDOWS_TESTS=OFF >/dev/null
nice cmake --build "$output.cmake" -j"$jobs" --target varnholt varnholt_verify varnholt_web_page
