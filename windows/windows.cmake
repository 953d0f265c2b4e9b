# The Windows edition's part of the build, included by CMakeLists.txt when
# cross-building with windows/mingw-w64.cmake against the libraries of
# windows/build-deps.sh. Fonts are shipped with the game (no fontconfig) and
# there is no X server.
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2 SDL2_image SDL2_mixer SDL2_ttf libmpg123)
# The game has its own main(): sdl2.pc's -Dmain=SDL_main and SDL2main are
# left out (main.cpp never includes SDL, and the game starts SDL itself).
get_target_property(VARNHOLT_SDL_LIBRARIES PkgConfig::SDL2 INTERFACE_LINK_LIBRARIES)
list(FILTER VARNHOLT_SDL_LIBRARIES EXCLUDE REGEX "SDL2main")
set_target_properties(PkgConfig::SDL2 PROPERTIES INTERFACE_LINK_LIBRARIES "${VARNHOLT_SDL_LIBRARIES}")
get_target_property(VARNHOLT_SDL_FLAGS PkgConfig::SDL2 INTERFACE_COMPILE_OPTIONS)
list(FILTER VARNHOLT_SDL_FLAGS EXCLUDE REGEX "main=SDL_main")
set_target_properties(PkgConfig::SDL2 PROPERTIES INTERFACE_COMPILE_OPTIONS "${VARNHOLT_SDL_FLAGS}")
# The cross-built mpg123 has 64-bit file offsets only (mpg123_open_handle_64
# and so on): its reader is compiled to match.
set_source_files_properties(src/backend/sdl/mp3_decode.cpp PROPERTIES COMPILE_DEFINITIONS _FILE_OFFSET_BITS=64)
# Windows' own libraries: the timer period (winmm), the known folders and
# the command line (shell32, ole32).
link_libraries(winmm shell32 ole32)

# nlohmann-json, Debian's headers alone.
include(cmake/host-json.cmake)

# The wide-character Windows API; no min and max macros.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
# localtime_r and the other thread-safe POSIX calls of MinGW-w64's C library.
add_compile_definitions(_POSIX_THREAD_SAFE_FUNCTIONS)
# libgcc, libstdc++ and winpthread go inside the exe (-static takes the
# archives of what the compiler adds itself; the libraries of
# windows/build-deps.sh and zlib are named by their import libraries, so
# they stay DLLs beside the exe).
add_link_options(-static)

# The icons, made from the desktop icons of dist/icons: the game's, and the
# replay's (a .replay file in Explorer). make_icon.py adds the small sizes.
set(VARNHOLT_ICON ${CMAKE_BINARY_DIR}/windows/varnholt.ico)
set(VARNHOLT_REPLAY_ICON ${CMAKE_BINARY_DIR}/windows/varnholt-replay.ico)
foreach(icon varnholt varnholt-replay)
  set(pictures)
  foreach(size 48 64 128 256)
    list(APPEND pictures ${CMAKE_SOURCE_DIR}/dist/icons/${icon}-${size}.png)
  endforeach()
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/windows/${icon}.ico
    COMMAND python3 ${CMAKE_SOURCE_DIR}/windows/make_icon.py ${CMAKE_BINARY_DIR}/windows/${icon}.ico ${pictures}
    DEPENDS ${CMAKE_SOURCE_DIR}/windows/make_icon.py ${pictures}
    COMMENT "The ${icon} icon for Windows")
endforeach()
configure_file(windows/varnholt.rc.in ${CMAKE_BINARY_DIR}/windows/varnholt.rc @ONLY)
configure_file(windows/varnholt.manifest ${CMAKE_BINARY_DIR}/windows/varnholt.manifest COPYONLY)

# The game's exe: GUI subsystem, with its icons, version and manifest. The
# header names Windows 7 (6.1) as the oldest Windows, as the manifest does and
# as the imports need (binutils would write XP's 5.2).
function(varnholt_windows_program target)
  target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/windows/varnholt.rc ${VARNHOLT_ICON} ${VARNHOLT_REPLAY_ICON})
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  target_link_options(${target} PRIVATE
    -Wl,--major-os-version,6,--minor-os-version,1,--major-subsystem-version,6,--minor-subsystem-version,1)
endfunction()
