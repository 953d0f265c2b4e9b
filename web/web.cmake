# The browser edition's part of the build, included by CMakeLists.txt when
# built with Debian's emscripten (web/build.sh, `make web`) against the static
# libraries of web/build-deps.sh. It makes, in VARNHOLT_WEB_OUTPUT:
#   varnholt.js, varnholt.wasm  the game
#   varnholt.data               what it reads: pictures, sounds, the shipped
#                               ranking, the fonts cut to what CP932 holds
#   index.html                  the page (web/page/index.html)
#   verify.js, verify.wasm      the verifier, for node
# The libraries are linked by their paths: emcc would take -lSDL2_mixer and
# friends for its own "ports", which download.
set(VARNHOLT_WEB_DEPS "" CACHE PATH "The libraries of web/build-deps.sh")
set(VARNHOLT_WEB_OUTPUT ${CMAKE_BINARY_DIR} CACHE PATH "Where the page and its files go")
if(NOT EXISTS ${VARNHOLT_WEB_DEPS}/.complete)
  message(FATAL_ERROR "VARNHOLT_WEB_DEPS names no finished web/build-deps.sh cache: '${VARNHOLT_WEB_DEPS}'")
endif()
set(deps ${VARNHOLT_WEB_DEPS})
list(APPEND CMAKE_FIND_ROOT_PATH ${deps})
list(APPEND CMAKE_PREFIX_PATH ${deps})

# C++ exceptions are caught as on the desktop (the world ranking's answers
# are read with nlohmann-json, which throws on a bad one).
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# SDL2 and its companions, as one target under the name the Linux build
# uses. The game has its own main(): SDL2main is left out.
add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
set_target_properties(PkgConfig::SDL2 PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${deps}/include/SDL2;${deps}/include"
  INTERFACE_LINK_LIBRARIES
    "${deps}/lib/libSDL2_ttf.a;${deps}/lib/libSDL2_image.a;${deps}/lib/libSDL2_mixer.a;${deps}/lib/libSDL2.a;${deps}/lib/libfreetype.a;${deps}/lib/libpng16.a;${deps}/lib/libmpg123.a;${deps}/lib/libz.a")
add_library(ZLIB::ZLIB INTERFACE IMPORTED)
set_target_properties(ZLIB::ZLIB PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${deps}/include
  INTERFACE_LINK_LIBRARIES ${deps}/lib/libz.a)
set(ZLIB_FOUND TRUE)
set(ZLIB_INCLUDE_DIR ${deps}/include)
set(ZLIB_LIBRARY ${deps}/lib/libz.a)
# The world ranking's HTTP is the browser's own fetch (world_http_web.cpp):
# no library.
add_library(CURL::libcurl INTERFACE IMPORTED)

# nlohmann-json, Debian's headers alone.
include(cmake/host-json.cmake)

# ------------------------------------------------------ Shift-JIS texts
# clang has no -fexec-charset=CP932: each game file is compiled from a copy
# with its texts' CP932 bytes spelled out (web/sjis_literals.py, by glibc's
# iconv), which tests/web/sjis_literals.sh holds to GCC's bytes.
function(varnholt_web_sjis_sources target)
  get_target_property(sources ${target} SOURCES)
  set(escaped)
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
    set(output ${CMAKE_BINARY_DIR}/sjis/${relative})
    add_custom_command(OUTPUT ${output}
      COMMAND python3 ${PROJECT_SOURCE_DIR}/web/sjis_literals.py ${source} ${output}
      DEPENDS ${source} ${PROJECT_SOURCE_DIR}/web/sjis_literals.py VERBATIM)
    list(APPEND escaped ${output})
  endforeach()
  set_target_properties(${target} PROPERTIES SOURCES "${escaped}")
endfunction()

# The browser's CP932 table, read from glibc's converter (sjis_web.cpp).
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated)
set(VARNHOLT_CP932_TABLE ${CMAKE_BINARY_DIR}/generated/sjis_web_table.cpp)
add_custom_command(OUTPUT ${VARNHOLT_CP932_TABLE}
  COMMAND python3 ${PROJECT_SOURCE_DIR}/web/cp932_table.py ${VARNHOLT_CP932_TABLE}
  DEPENDS ${PROJECT_SOURCE_DIR}/web/cp932_table.py VERBATIM)

# ------------------------------------------------------------ the data
# The shipped files, preloaded into the game's folder /varnholt: img/,
# sound/, fonts/ and shipped/default-ranking.txt. The saved folders
# (web/storage.js) are kept apart from them, in IndexedDB.
set(VARNHOLT_WEB_STAGE ${CMAKE_BINARY_DIR}/data)
set(VARNHOLT_FONT_CHARACTERS ${CMAKE_BINARY_DIR}/generated/cp932-characters.txt)
add_custom_command(OUTPUT ${VARNHOLT_FONT_CHARACTERS}
  COMMAND python3 ${PROJECT_SOURCE_DIR}/web/cp932_table.py --characters ${VARNHOLT_FONT_CHARACTERS}
  DEPENDS ${PROJECT_SOURCE_DIR}/web/cp932_table.py VERBATIM)
set(VARNHOLT_WEB_FONTS)
foreach(font gothic/ipag mincho/ipam)
  get_filename_component(name ${font} NAME)
  set(source /usr/share/fonts/opentype/ipafont-${font}.ttf)
  if(NOT EXISTS ${source})
    message(FATAL_ERROR "${source} is missing (fonts-ipafont-gothic, fonts-ipafont-mincho)")
  endif()
  set(output ${VARNHOLT_WEB_STAGE}/fonts/${name}.ttf)
  # Cut to the characters the game can show (CP932), hinting kept, so the
  # text is drawn as from the whole face.
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VARNHOLT_WEB_STAGE}/fonts
    COMMAND pyftsubset ${source} --unicodes-file=${VARNHOLT_FONT_CHARACTERS} --output-file=${output}
      --hinting --notdef-outline --notdef-glyph --name-IDs=* --name-languages=* --layout-features=*
    DEPENDS ${source} ${VARNHOLT_FONT_CHARACTERS} VERBATIM)
  list(APPEND VARNHOLT_WEB_FONTS ${output})
endforeach()
file(GLOB VARNHOLT_WEB_PICTURES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/img/*)
file(GLOB VARNHOLT_WEB_SOUNDS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/sound/*)
set(VARNHOLT_WEB_DATA_STAMP ${CMAKE_BINARY_DIR}/data.stamp)
add_custom_command(OUTPUT ${VARNHOLT_WEB_DATA_STAMP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${VARNHOLT_WEB_STAGE}/img ${VARNHOLT_WEB_STAGE}/sound ${VARNHOLT_WEB_STAGE}/shipped
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/img ${VARNHOLT_WEB_STAGE}/img
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/sound ${VARNHOLT_WEB_STAGE}/sound
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/ranking/default-ranking.txt
    ${VARNHOLT_WEB_STAGE}/shipped/default-ranking.txt
  COMMAND ${CMAKE_COMMAND} -E touch ${VARNHOLT_WEB_DATA_STAMP}
  DEPENDS ${VARNHOLT_WEB_PICTURES} ${VARNHOLT_WEB_SOUNDS} ${PROJECT_SOURCE_DIR}/ranking/default-ranking.txt
  VERBATIM)

# ------------------------------------------------------------ the programs
# SDL2's sound code calls two of emscripten's helpers that nothing else
# keeps (named in a file: a "$" on CMake's link line does not survive).
file(WRITE ${CMAKE_BINARY_DIR}/generated/sdl-library-functions.json "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
# Asyncify lets the frame loop stay as on the desktop: the wait for
# the next frame (sdl_sleep_web.cpp) hands the browser its turn.
set(VARNHOLT_WEB_GAME_FLAGS
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/generated/sdl-library-functions.json
  "-sEXPORTED_FUNCTIONS=[\"_main\",\"_web_text_input\",\"_web_text_editing\"]"
  "-sEXPORTED_RUNTIME_METHODS=[\"FS\",\"ccall\"]"
  -sEXIT_RUNTIME=1 -lidbfs.js --pre-js=${PROJECT_SOURCE_DIR}/web/storage.js
  --preload-file ${VARNHOLT_WEB_STAGE}@/varnholt)
# The verifier: the program of the game itself, which --verify plays
# through with no window, no sound and no file written (as on Linux),
# reading the replay file from the machine's own disk under node.
set(VARNHOLT_WEB_VERIFY_FLAGS
  -sENVIRONMENT=node -sNODERAWFS -sEXIT_RUNTIME -sWASM_ASYNC_COMPILATION=0 -sALLOW_MEMORY_GROWTH=1)

# After the rest of CMakeLists.txt has made its targets.
function(varnholt_web_programs)
  # The game's rooms and the program's own files hold the game's texts.
  foreach(target IN LISTS VARNHOLT_GAME_ROOMS ITEMS shell)
    list(APPEND texts room_${target})
  endforeach()
  foreach(target IN LISTS texts ITEMS varnholt)
    varnholt_web_sjis_sources(${target})
    get_target_property(options ${target} COMPILE_OPTIONS)
    list(REMOVE_ITEM options -fexec-charset=CP932)
    set_target_properties(${target} PROPERTIES COMPILE_OPTIONS "${options}")
  endforeach()
  target_sources(room_text PRIVATE ${VARNHOLT_CP932_TABLE})

  set_target_properties(varnholt PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${VARNHOLT_WEB_OUTPUT})
  target_link_options(varnholt PRIVATE ${VARNHOLT_WEB_GAME_FLAGS})
  add_custom_target(varnholt_web_data DEPENDS ${VARNHOLT_WEB_DATA_STAMP} ${VARNHOLT_WEB_FONTS})
  add_dependencies(varnholt varnholt_web_data)
  set_property(TARGET varnholt APPEND PROPERTY LINK_DEPENDS ${VARNHOLT_WEB_DATA_STAMP} ${VARNHOLT_WEB_FONTS}
    ${PROJECT_SOURCE_DIR}/web/storage.js)

  add_executable(varnholt_verify ${PROJECT_SOURCE_DIR}/src/shell/main.cpp ${PROJECT_SOURCE_DIR}/src/shell/submit.cpp)
  varnholt_view(varnholt_verify platform shell)
  varnholt_web_sjis_sources(varnholt_verify)
  target_link_libraries(varnholt_verify PRIVATE varnholt_game varnholt_sdl)
  set_target_properties(varnholt_verify PROPERTIES OUTPUT_NAME verify SUFFIX .js
    RUNTIME_OUTPUT_DIRECTORY ${VARNHOLT_WEB_OUTPUT})
  target_link_options(varnholt_verify PRIVATE ${VARNHOLT_WEB_VERIFY_FLAGS})

  # The page: the page's own, or until it exists one that only starts the game.
  set(page ${PROJECT_SOURCE_DIR}/web/page/index.html)
  if(NOT EXISTS ${page})
    set(page ${PROJECT_SOURCE_DIR}/web/minimal.html)
  endif()
  file(GLOB page_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/web/page/*)
  add_custom_target(varnholt_web_page ALL
    COMMAND ${CMAKE_COMMAND} -E copy ${page} ${VARNHOLT_WEB_OUTPUT}/index.html
    DEPENDS ${page} ${page_files} VERBATIM)
  foreach(file IN LISTS page_files)
    get_filename_component(name ${file} NAME)
    if(NOT name STREQUAL index.html)
      add_custom_command(TARGET varnholt_web_page POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy ${file} ${VARNHOLT_WEB_OUTPUT}/${name} VERBATIM)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER CALL varnholt_web_programs)
