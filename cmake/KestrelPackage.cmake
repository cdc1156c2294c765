# The Debian package, made by CPack from the install rules: `cpack -G DEB` in the build directory
# gives kestrel_<version>_<arch>.deb with the programs, man pages, docs, library, headers, CMake
# package and pkg-config file, installed below /usr.
set(CPACK_PACKAGE_NAME kestrel)
set(CPACK_PACKAGE_VENDOR "Kestrel developers")
set(CPACK_PACKAGE_CONTACT "${KESTREL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "FrontDoor nodelist points as mail gateway users")
# The long description (after the summary line), wrapped as Debian control files want it.
string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Kestrel turns the points that the FrontDoor mailer's compiled nodelist"
  "lists under chosen FidoNet nodes into USER lines for a mail gateway. It"
  "reads SETUP.FD and the nodelist files that FrontDoor's DOS tasks write,"
  "byte for byte, with DOS drive letters mapped to host directories."
  "."
  "The package also holds fdcompile, which compiles a text nodelist into a"
  "FrontDoor directory, and the C++ library for FrontDoor's compiled"
  "nodelist: static, with its headers, a CMake package (Kestrel::nodelist)"
  "and a pkg-config file (kestrel).")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends comes from the programs' shared libraries (dpkg-shlibdeps, from dpkg-dev). Building
# against the library needs a C++20 compiler; CMake or pkg-config find it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "g++ (>= 4:12), cmake | pkgconf")

# The package installs below /usr; a tree configured for another prefix would put its library,
# CMake package and pkg-config file outside the multiarch folders, so cpack refuses it.
set(CPACK_KESTREL_PACKAGED_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/KestrelPackageCheck.cmake)

if(NOT CPACK_GENERATOR)
  set(CPACK_GENERATOR DEB)
endif()
include(CPack)
