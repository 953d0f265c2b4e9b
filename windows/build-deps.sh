#!/bin/sh
# Cross-builds the libraries the Windows edition links (SDL2, SDL2_image,
# SDL2_mixer, SDL2_ttf, FreeType, HarfBuzz, libpng, mpg123, curl) with Debian's
# MinGW-w64, from Debian's own source packages of the very versions the Linux
# build uses, into a cache folder outside the checkout. zlib comes ready-made
# from libz-mingw-w64-dev. Nothing is fetched from anywhere but the machine's
# own apt sources, and apt checks the sources' signatures.
#   windows/build-deps.sh            builds when the cache is missing, then
#                                    prints the cache folder
#   windows/build-deps.sh --path     prints the cache folder only (no build)
#   windows/build-deps.sh --prepare  only what needs root: the Debian packages
#                                    and the deb-src entry; nothing is built
# Each library is cut down to what the game calls: SDL2 keeps video, events,
# audio, timer, threads and loadso; SDL2_image reads PNG only; SDL2_mixer
# plays the raw sound the game decodes itself (its own MP3 decoder, mpg123)
# and so needs no format of its own; FreeType reads TrueType without
# Brotli or bzip2; HarfBuzz shapes the text for SDL2_ttf as on Linux; curl
# speaks HTTP(S) through Windows' own TLS (Schannel) and nothing else.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
host=x86_64-w64-mingw32
# Debian's source package for each development package of the Linux build.
dev_packages="libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev
  libfreetype-dev libharfbuzz-dev libpng-dev libmpg123-dev libcurl4-openssl-dev"

"$here/../tools/install-deps.sh" g++-mingw-w64-x86-64 mingw-w64-tools libz-mingw-w64-dev dpkg-dev $dev_packages

# as_root, ensure_deb_src, source_versions, fetch_sources.
. "$here/../tools/debian-sources.sh"

# The cache is keyed by the source versions, this script and the compiler.
ensure_deb_src
if [ "${1:-}" = "--prepare" ]; then
  exit 0
fi
versions=$(source_versions "windows deps" $dev_packages)
compiler=$($host-gcc-posix -dumpfullversion)
open_cache "$0" "${VARNHOLT_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/varnholt/windows}" "$versions" \
  "$compiler" "${1:-}"
fetch_sources "windows deps" $versions

# ---- the recipe (the cache key covers it)
# Every library is built straight into the cache folder (their pkg-config and
# CMake files name it); .complete marks a finished build.
rm -rf "$prefix"
mkdir -p "$prefix"
toolchain=$here/mingw-w64.cmake
jobs=${JOBS:-2}

cmake_build() {
  name=$1
  source=$2
  shift 2
  echo "windows deps: building $name" >&2
  nice cmake -S "$source" -B "$work/build-$name" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DVARNHOLT_WINDOWS_DEPS="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DBUILD_SHARED_LIBS=ON \
    "$@" > "$work/build-$name.log" 2>&1 || { tail -n 40 "$work/build-$name.log" >&2; exit 1; }
  nice cmake --build "$work/build-$name" -j"$jobs" --target install >> "$work/build-$name.log" 2>&1 ||
    { tail -n 40 "$work/build-$name.log" >&2; exit 1; }
}

cmake_build libpng "$work/libpng1.6" -DPNG_SHARED=ON -DPNG_STATIC=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DPNG_HARDWARE_OPTIMIZATIONS=ON

cmake_build freetype "$work/freetype" -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_BZIP2=ON \
  -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON

# HarfBuzz as Debian builds it for Linux, less what SDL2_ttf never calls:
# FreeType's glyph functions (hb-ft), HarfBuzz's own Unicode tables in place
# of GLib's (the same data), no Graphite (the IPA fonts have no Graphite
# tables), no ICU, no subsetter. C++ inside, so libstdc++, libgcc and
# winpthread are linked into the DLL as into the exe. FreeType stays without
# HarfBuzz, as Debian's does.
cmake_build harfbuzz "$work/harfbuzz" -DHB_HAVE_FREETYPE=ON -DHB_HAVE_GLIB=OFF -DHB_HAVE_GOBJECT=OFF \
  -DHB_HAVE_ICU=OFF -DHB_HAVE_GRAPHITE2=OFF -DHB_BUILD_SUBSET=OFF -DHB_BUILD_UTILS=OFF \
  -DCMAKE_SHARED_LINKER_FLAGS=-static

cmake_build mpg123 "$work/mpg123/ports/cmake" -DBUILD_LIBOUT123=OFF -DBUILD_PROGRAMS=OFF -DNETWORK=OFF

cmake_build curl "$work/curl" -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF -DHTTP_ONLY=ON \
  -DCURL_ENABLE_SSL=ON -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF -DUSE_LIBIDN2=OFF \
  -DUSE_NGHTTP2=OFF -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none \
  -DCURL_DISABLE_COOKIES=ON -DCURL_DISABLE_ALTSVC=ON -DCURL_DISABLE_HSTS=ON -DCURL_DISABLE_NTLM=ON \
  -DCURL_DISABLE_HTTP_AUTH=ON -DCURL_DISABLE_MIME=ON -DCURL_DISABLE_NETRC=ON -DCURL_DISABLE_DOH=ON

# SDL2 with the subsystems the game uses: video (Direct3D and software
# renderers), events, audio (WASAPI and DirectSound; dummy for headless
# runs), timers, threads, loadso, file and filesystem.
cmake_build sdl2 "$work/libsdl2" -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF -DSDL_TESTS=OFF \
  -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF -DSDL_LOCALE=OFF \
  -DSDL_MISC=OFF -DSDL_XINPUT=OFF -DSDL_VIRTUAL_JOYSTICK=OFF -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF -DSDL_VULKAN=OFF \
  -DSDL_DISKAUDIO=OFF -DSDL_OFFSCREEN=OFF -DSDL_CCACHE=OFF

cmake_build sdl2-image "$work/libsdl2-image" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
  -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF -DSDL2IMAGE_BACKEND_STB=OFF -DSDL2IMAGE_BACKEND_WIC=OFF \
  -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_PNG_SHARED=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF \
  -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF \
  -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_SVG=OFF -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF \
  -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF -DSDL2IMAGE_JPG_SAVE=OFF -DSDL2IMAGE_PNG_SAVE=OFF

cmake_build sdl2-ttf "$work/libsdl2-ttf" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=ON -DSDL2TTF_SAMPLES=OFF

# The game hands SDL2_mixer raw samples it decoded itself: no format here.
cmake_build sdl2-mixer "$work/libsdl2-mixer" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
  -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF \
  -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS= -DSDL2MIXER_WAVE=ON

# The licence texts that ship beside the DLLs.
mkdir -p "$prefix/licences"
for source in libpng1.6 freetype harfbuzz mpg123 curl libsdl2 libsdl2-image libsdl2-ttf libsdl2-mixer; do
  cp "$work/$source/debian/copyright" "$prefix/licences/$source.txt"
done

echo "$versions" > "$prefix/.complete"
echo "windows deps: built in $(($(date +%s) - started)) s" >&2
rm -rf "$work"
echo "$prefix"
