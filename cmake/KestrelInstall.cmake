# Install rules: the programs, the library with its public headers, the CMake package and the
# pkg-config file, the man pages, the README and the sample. The installed tree works without the
# source tree: `cmake --install BUILD --prefix DIR`.
set(CMAKE_INSTALL_DOCDIR share/doc/kestrel CACHE PATH "Documentation (DATAROOTDIR/doc/kestrel)")
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The library's archives have names of their own (libkestrel-nodelist.a, libkestrel-platform.a);
# the headers are include/kestrel/ of the source tree, included as <kestrel/nodelist/nodelist.h>.
set(KESTREL_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR})
set(KESTREL_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR})
set(KESTREL_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Kestrel)

set(kestrel_programs kestrel fdcompile)
if(TARGET kestrel-query)
  list(APPEND kestrel_programs kestrel-query)
endif()
install(TARGETS ${kestrel_programs} EXPORT KestrelTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS nodelist platform EXPORT KestrelTargets
  ARCHIVE DESTINATION ${KESTREL_INSTALL_LIBDIR}
  FILE_SET HEADERS DESTINATION ${KESTREL_INSTALL_INCLUDEDIR}
  INCLUDES DESTINATION ${KESTREL_INSTALL_INCLUDEDIR})

# Kestrel::nodelist carries Kestrel::platform, so a caller links the one target.
install(EXPORT KestrelTargets NAMESPACE Kestrel:: DESTINATION ${KESTREL_INSTALL_CMAKEDIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/KestrelConfig.cmake.in
  ${PROJECT_BINARY_DIR}/package/KestrelConfig.cmake
  INSTALL_DESTINATION ${KESTREL_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/KestrelConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/KestrelConfig.cmake
  ${PROJECT_BINARY_DIR}/package/KestrelConfigVersion.cmake
  DESTINATION ${KESTREL_INSTALL_CMAKEDIR})

# pkg-config finds the prefix from where the file lies, so the tree may be moved after install
# (unless the library or include folder was given as an absolute path).
file(RELATIVE_PATH KESTREL_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" KESTREL_PC_TO_PREFIX "${KESTREL_PC_TO_PREFIX}")
set(KESTREL_PC_PREFIX "\${pcfiledir}/${KESTREL_PC_TO_PREFIX}")
set(KESTREL_PC_LIBDIR "\${prefix}/${KESTREL_INSTALL_LIBDIR}")
set(KESTREL_PC_INCLUDEDIR "\${prefix}/${KESTREL_INSTALL_INCLUDEDIR}")
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(KESTREL_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(KESTREL_PC_LIBDIR "${CMAKE_INSTALL_FULL_LIBDIR}")
  set(KESTREL_PC_INCLUDEDIR "${CMAKE_INSTALL_FULL_INCLUDEDIR}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/kestrel.pc.in ${PROJECT_BINARY_DIR}/package/kestrel.pc
  @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/kestrel.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# Man pages: every man/*.1 and man/*.5, with the version and the documentation folder of the
# install prefix filled in at install time, compressed as Debian installs them when gzip is at hand.
file(GLOB kestrel_man_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*.[15])
find_program(KESTREL_GZIP gzip)
install(CODE "
  set(KESTREL_MAN_PAGES \"${kestrel_man_pages}\")
  set(KESTREL_MAN_VERSION \"${PROJECT_VERSION}\")
  set(KESTREL_MAN_MANDIR \"${CMAKE_INSTALL_MANDIR}\")
  set(KESTREL_MAN_DOCDIR \"${CMAKE_INSTALL_DOCDIR}\")
  set(KESTREL_MAN_WORK \"${PROJECT_BINARY_DIR}/man\")
  set(KESTREL_MAN_GZIP \"${KESTREL_GZIP}\")")
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/install_man_pages.cmake)

# The licence and the release history, as Debian wants them beside the documentation:
# copyright in the machine-readable format, changelog.gz in the format of a native package.
set(KESTREL_MAINTAINER "Kestrel developers <kestrel@example.org>" CACHE STRING
  "Maintainer named in the packages")
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in
  ${PROJECT_BINARY_DIR}/package/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in
  ${PROJECT_BINARY_DIR}/package/changelog @ONLY)
set(kestrel_changelog ${PROJECT_BINARY_DIR}/package/changelog)
if(KESTREL_GZIP)
  add_custom_command(OUTPUT ${kestrel_changelog}.gz
    COMMAND ${KESTREL_GZIP} -9 -n -c ${kestrel_changelog} > ${kestrel_changelog}.gz
    DEPENDS ${kestrel_changelog} VERBATIM)
  set(kestrel_changelog ${kestrel_changelog}.gz)
endif()
add_custom_target(kestrel_changelog ALL DEPENDS ${kestrel_changelog})
install(FILES ${PROJECT_BINARY_DIR}/package/copyright ${kestrel_changelog}
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The sample is in code page 437, as FrontDoor's own files are: lintian is told so.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME kestrel)
endif()

install(FILES ${PROJECT_SOURCE_DIR}/completions/kestrel-query ${PROJECT_SOURCE_DIR}/completions/fdcompile
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The guides and the description of the compiled nodelist's format.
file(GLOB kestrel_docs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES ${kestrel_docs} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/examples/KESTREL.CFG ${PROJECT_SOURCE_DIR}/examples/NODELIST.TXT
  ${PROJECT_SOURCE_DIR}/examples/POINTS.TXT DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
