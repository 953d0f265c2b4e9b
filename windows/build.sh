#!/bin/sh
# The Windows edition, cross-built here (make windows): the libraries from
# Debian's sources (windows/build-deps.sh, cached), then varnholt.exe with
# Debian's MinGW-w64, then the portable zip and the installer
# (windows/package.sh), all in the build folder.
#   windows/build.sh [build folder, default build-windows]
#   windows/build.sh --prepare   only what needs root: the Debian packages
#                                and the deb-src entry (make test runs this
#                                before the tests, which then build)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-build-windows}
jobs=${JOBS:-2}

"$root/tools/install-deps.sh" g++-mingw-w64-x86-64 mingw-w64-tools libz-mingw-w64-dev nsis zip python3 \
  nlohmann-json3-dev fonts-ipafont-gothic fonts-ipafont-mincho
if [ "$build" = --prepare ]; then
  exec "$here/build-deps.sh" --prepare
fi
deps=$("$here/build-deps.sh")

# The build's date, for the exe's and DLLs' headers (binutils) and the zip's
# and installer's file times: the last commit's, so that one commit builds
# to the same bytes.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)
fi
export SOURCE_DATE_EPOCH

# ccache, where there is one, keeps a rebuild of the exe short.
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-ccache}
  export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
fi

nice cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64.cmake" -DVARNHOLT_WINDOWS_DEPS="$deps" \
  -DCMAKE_BUILD_TYPE=Release -DVARNHOLT_TESTS=OFF -DVARNHOLT_SERVER=OFF -DVARNHOLT_QUALITY=OFF
nice cmake --build "$build" -j"$jobs" --target varnholt
"$here/package.sh" "$build" "$deps"
