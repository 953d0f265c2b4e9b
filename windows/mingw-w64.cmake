# Cross-building for 64-bit Windows with Debian's MinGW-w64, POSIX thread
# model (the game's world ranking sender runs on a std::thread).
#   cmake -DCMAKE_TOOLCHAIN_FILE=windows/mingw-w64.cmake \
#         -DVARNHOLT_WINDOWS_DEPS=<folder printed by windows/build-deps.sh>
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VARNHOLT_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VARNHOLT_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VARNHOLT_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${VARNHOLT_MINGW}-windres)

# The libraries built by windows/build-deps.sh, also seen by try_compile.
if(NOT VARNHOLT_WINDOWS_DEPS AND DEFINED ENV{VARNHOLT_WINDOWS_DEPS})
  set(VARNHOLT_WINDOWS_DEPS $ENV{VARNHOLT_WINDOWS_DEPS})
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VARNHOLT_WINDOWS_DEPS)

# Headers and libraries only from MinGW's own folder and those libraries;
# build tools from the machine.
set(CMAKE_FIND_ROOT_PATH /usr/${VARNHOLT_MINGW} ${VARNHOLT_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads only those libraries' descriptions.
if(VARNHOLT_WINDOWS_DEPS)
  set(ENV{PKG_CONFIG_LIBDIR} ${VARNHOLT_WINDOWS_DEPS}/lib/pkgconfig:/usr/${VARNHOLT_MINGW}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
endif()
