#!/bin/sh
# Cross-builds the libraries the browser edition links (SDL2, SDL2_image,
# SDL2_ttf, SDL2_mixer, FreeType, libpng, zlib, mpg123) as static archives
# with Debian's emscripten, from Debian's own source packages of the very
# versions the Linux build uses, into a cache folder outside the checkout.
# Nothing is fetched from anywhere but the machine's own apt sources, and apt
# checks the sources' signatures; emscripten's "ports" are never used.
#   web/build-deps.sh            builds when the cache is missing, then prints
#                                the cache folder
#   web/build-deps.sh --path     prints the cache folder only (no build)
#   web/build-deps.sh --prepare  only what needs root: the Debian packages and
#                                the deb-src entry; nothing is built
# Each library is cut down to what the game calls, and none has threads (the
# page is not cross-origin isolated): SDL2 keeps video, events, audio, timer
# and its browser backend; SDL2_image reads PNG only; SDL2_mixer plays the
# raw sound the game decodes itself (mpg123) and so needs no format of its
# own; FreeType reads TrueType without HarfBuzz, Brotli, bzip2 or PNG.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
# Debian's source package for each development package of the Linux build.
dev_packages="libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev
  libfreetype-dev libpng-dev zlib1g-dev libmpg123-dev"

"$here/../tools/install-deps.sh" emscripten binaryen nodejs dpkg-dev $dev_packages

# as_root, ensure_deb_src, source_versions, fetch_sources.
. "$here/../tools/debian-sources.sh"

# The cache is keyed by the source versions, this script and the compiler.
ensure_deb_src
if [ "${1:-}" = "--prepare" ]; then
  exit 0
fi
versions=$(source_versions "web deps" $dev_packages)
# emcc needs Debian's node-acorn, which the machine's node does not look for.
export NODE_PATH=/usr/share/nodejs
compiler=$(emcc --version | head -n 1)
open_cache "$0" "${VARNHOLT_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/varnholt/web}" "$versions" "$compiler" \
  "${1:-}"
fetch_sources "web deps" $versions

# ---- the recipe (the cache key covers it)
# Every library is built straight into the cache folder as a static archive
# (their pkg-config and CMake files name it); .complete marks a finished
# build. Configure-time checks run under node: emcmake's own emulator passes
# a flag node 20 refuses, so every size check would read its exit status.
rm -rf "$prefix"
mkdir -p "$prefix"
jobs=${JOBS:-2}
emulator="/usr/bin/node;--no-experimental-fetch"

# log NAME COMMAND...: runs one step into NAME's log, its tail shown on failure.
log() {
  name=$1
  shift
  nice "$@" >> "$work/build-$name.log" 2>&1 || { tail -n 40 "$work/build-$name.log" >&2; exit 1; }
}

cmake_build() {
  name=$1
  source=$2
  shift 2
  echo "web deps: building $name" >&2
  log "$name" emcmake cmake -S "$source" -B "$work/build-$name" -DCMAKE_CROSSCOMPILING_EMULATOR="$emulator" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DBUILD_SHARED_LIBS=OFF "$@"
  log "$name" cmake --build "$work/build-$name" -j"$jobs" --target install
}

# zlib's CMake build names a file Debian's tarball lacks; its own configure
# works, in the unpacked copy.
echo "web deps: building zlib" >&2
(cd "$work/zlib" && log zlib emconfigure ./configure --static --prefix="$prefix" &&
  log zlib emmake make -j"$jobs" install)

cmake_build libpng "$work/libpng1.6" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DPNG_BUILD_ZLIB=OFF -DZLIB_ROOT="$prefix"

cmake_build freetype "$work/freetype" -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_BZIP2=ON \
  -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON

# mpg123's CMake build calls check_type_size without including its module.
printf 'include(CheckTypeSize)\n' > "$work/mpg123-check-type-size.cmake"
cmake_build mpg123 "$work/mpg123/ports/cmake" -DCMAKE_PROJECT_INCLUDE="$work/mpg123-check-type-size.cmake" \
  -DBUILD_LIBOUT123=OFF -DBUILD_PROGRAMS=OFF -DNETWORK=OFF -DCPU_OPTIMIZATION=generic

# SDL2 with its browser backend (canvas, events, Web Audio) and nothing the
# game does not use: no threads, no OpenGL, no joystick.
cmake_build sdl2 "$work/libsdl2" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_TESTS=OFF \
  -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF -DSDL_VULKAN=OFF \
  -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF -DSDL_LOCALE=OFF \
  -DSDL_MISC=OFF -DSDL_VIRTUAL_JOYSTICK=OFF -DSDL_DISKAUDIO=OFF -DSDL_DUMMYAUDIO=ON -DSDL_OFFSCREEN=OFF \
  -DSDL_CCACHE=OFF

cmake_build sdl2-image "$work/libsdl2-image" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
  -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF -DSDL2IMAGE_BACKEND_STB=OFF \
  -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_PNG_SHARED=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF \
  -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF \
  -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_SVG=OFF -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF \
  -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF -DSDL2IMAGE_JPG_SAVE=OFF -DSDL2IMAGE_PNG_SAVE=OFF

cmake_build sdl2-ttf "$work/libsdl2-ttf" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF

# The game hands SDL2_mixer raw samples it decoded itself: no format here.
cmake_build sdl2-mixer "$work/libsdl2-mixer" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
  -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF \
  -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS= -DSDL2MIXER_WAVE=ON

# The licence texts, for the page's data.
mkdir -p "$prefix/licences"
for source in zlib libpng1.6 freetype mpg123 libsdl2 libsdl2-image libsdl2-ttf libsdl2-mixer; do
  cp "$work/$source/debian/copyright" "$prefix/licences/$source.txt"
done

echo "$versions" > "$prefix/.complete"
echo "web deps: built in $(($(date +%s) - started)) s" >&2
rm -rf "$work"
echo "$prefix"
