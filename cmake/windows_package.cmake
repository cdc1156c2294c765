# The Windows release archive: the programs with the README, the licence, the guides and the
# sample, as one ZIP file
# (cpack --preset windows, or the package step of the windows workflow).
install(TARGETS kestrel fdcompile kestrel-query RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
file(GLOB kestrel_docs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES ${kestrel_docs} DESTINATION docs)
install(FILES ${PROJECT_SOURCE_DIR}/examples/KESTREL.CFG ${PROJECT_SOURCE_DIR}/examples/NODELIST.TXT
              ${PROJECT_SOURCE_DIR}/examples/POINTS.TXT
        DESTINATION sample)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Kestrel)
set(CPACK_PACKAGE_VENDOR "the Kestrel developers")
set(CPACK_PACKAGE_FILE_NAME kestrel-${PROJECT_VERSION}-windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)
