# For the cross-built editions (windows/windows.cmake, web/web.cmake):
# nlohmann-json is header-only, and Debian's copy is taken alone, never the
# rest of the build machine's /usr/include.
set(VARNHOLT_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${VARNHOLT_HOST_HEADERS})
if(NOT EXISTS /usr/include/nlohmann/json.hpp)
  message(FATAL_ERROR "nlohmann-json3-dev is missing")
endif()
file(CREATE_LINK /usr/include/nlohmann ${VARNHOLT_HOST_HEADERS}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${VARNHOLT_HOST_HEADERS})
