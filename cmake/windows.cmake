# Pieces of the Windows build (the mingw-w64 cross build of cmake/mingw-w64-x86_64.cmake).

# GoogleTest built from Debian's sources (package libgtest-dev) with the same compiler, since the
# host's libraries are Linux ones. Its own warnings are its own matter, so it gets none of ours.
set(KESTREL_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for a cross build")
if(NOT EXISTS ${KESTREL_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${KESTREL_GOOGLETEST_SOURCE}: install libgtest-dev "
                      "or set KESTREL_GOOGLETEST_SOURCE")
endif()
# The tests are listed and run under Wine.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  message(FATAL_ERROR "The Windows tests run under Wine, and no wine is on PATH: install wine")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${KESTREL_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
set_target_properties(gtest gtest_main PROPERTIES COMPILE_OPTIONS "")
