# nlohmann-json, the JSON library of kestrel-query and its tests: header-only, from Debian's package
# nlohmann-json3-dev. A cross build cannot use the host's CMake package (its search stays in the
# target's root), so it takes the headers alone: the host's nlohmann/ folder, seen through a link
# in the build tree so that no other host header is in the include path.
if(TARGET nlohmann_json::nlohmann_json)
  return()
endif()
if(NOT CMAKE_CROSSCOMPILING)
  find_package(nlohmann_json 3 REQUIRED)
  return()
endif()
set(KESTREL_NLOHMANN_JSON_HEADERS /usr/include/nlohmann CACHE PATH
    "The nlohmann/ header folder for a cross build")
if(NOT EXISTS ${KESTREL_NLOHMANN_JSON_HEADERS}/json.hpp)
  message(FATAL_ERROR "No nlohmann/json.hpp in ${KESTREL_NLOHMANN_JSON_HEADERS}: install "
                      "nlohmann-json3-dev or set KESTREL_NLOHMANN_JSON_HEADERS")
endif()
set(include_root ${CMAKE_BINARY_DIR}/nlohmann-json)
file(MAKE_DIRECTORY ${include_root})
file(CREATE_LINK ${KESTREL_NLOHMANN_JSON_HEADERS} ${include_root}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${include_root})
