# Read by cpack for each generator: the Debian package is made only from a tree configured for
# /usr (cmake -DCMAKE_INSTALL_PREFIX=/usr), so that its folders are the multiarch ones.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_KESTREL_PACKAGED_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR "The Debian package is made from a tree configured for /usr; this one is "
    "configured for ${CPACK_KESTREL_PACKAGED_PREFIX}. Configure it with "
    "-DCMAKE_INSTALL_PREFIX=/usr and build it again.")
endif()
