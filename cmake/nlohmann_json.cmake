# nlohmann-json, the JSON library of kestrel-query and its tests: header-only, from Debian's package
# nlohmann-json3-dev. The library and kestrel need nothing beyond the toolchain: without
# nlohmann-json a build leaves kestrel-query out and says so. The test suite covers kestrel-query,
# so a build with tests requires it. Sets KESTREL_HAVE_JSON.
#
# A cross build cannot use the host's CMake package (its search stays in the target's root), so it
# takes the headers alone: the host's nlohmann/ folder, seen through a link in the build tree so
# that no other host header is in the include path.
set(KESTREL_HAVE_JSON ON)
if(TARGET nlohmann_json::nlohmann_json)
  return()
endif()
if(NOT CMAKE_CROSSCOMPILING)
  find_package(nlohmann_json 3 QUIET)
  if(NOT nlohmann_json_FOUND)
    set(KESTREL_HAVE_JSON OFF)
  endif()
else()
  set(KESTREL_NLOHMANN_JSON_HEADERS /usr/include/nlohmann CACHE PATH
      "The nlohmann/ header folder for a cross build")
  if(EXISTS ${KESTREL_NLOHMANN_JSON_HEADERS}/json.hpp)
    set(include_root ${CMAKE_BINARY_DIR}/nlohmann-json)
    file(MAKE_DIRECTORY ${include_root})
    file(CREATE_LINK ${KESTREL_NLOHMANN_JSON_HEADERS} ${include_root}/nlohmann SYMBOLIC)
    add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
    target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${include_root})
  else()
    set(KESTREL_HAVE_JSON OFF)
  endif()
endif()
if(KESTREL_HAVE_JSON)
  return()
endif()
if(KESTREL_BUILD_TESTS)
  message(FATAL_ERROR "The tests need nlohmann-json (Debian package nlohmann-json3-dev): run "
                      "'bash tools/install-deps.sh test', or configure with "
                      "-DKESTREL_BUILD_TESTS=OFF to build the library and the programs alone")
endif()
message(STATUS "nlohmann-json not found: kestrel-query is not built (install nlohmann-json3-dev "
               "to build it)")
