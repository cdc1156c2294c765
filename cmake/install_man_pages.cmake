# Installs the man pages (run by `cmake --install` and by CPack, with these set beforehand:
# KESTREL_MAN_PAGES, the source pages; KESTREL_MAN_VERSION; KESTREL_MAN_MANDIR and
# KESTREL_MAN_DOCDIR, relative to the prefix or absolute; KESTREL_MAN_WORK, a folder of the build
# tree; KESTREL_MAN_GZIP, gzip or empty).
#
# The source pages stay valid pages of their own (`man -l man/kestrel.1`): their title line says
# "Kestrel" and they name the documentation folder of the Debian package, /usr/share/doc/kestrel.
# The installed copies say "Kestrel VERSION" and name the documentation folder of the prefix they
# are installed under, which is known only now (`cmake --install BUILD --prefix DIR`).
foreach(folder MANDIR DOCDIR)
  set(path "${KESTREL_MAN_${folder}}")
  if(NOT IS_ABSOLUTE "${path}")
    set(path "${CMAKE_INSTALL_PREFIX}/${path}")
  endif()
  set(full_${folder} "${path}")
endforeach()

foreach(source ${KESTREL_MAN_PAGES})
  get_filename_component(name "${source}" NAME)
  string(REGEX REPLACE "^.*\\.([1-9])$" "\\1" section "${name}")
  file(READ "${source}" text)
  string(REGEX REPLACE "(\\.TH [^\n]*\"Kestrel)\"" "\\1 ${KESTREL_MAN_VERSION}\"" text "${text}")
  string(REPLACE "/usr/share/doc/kestrel" "${full_DOCDIR}" text "${text}")
  set(page "${KESTREL_MAN_WORK}/man${section}/${name}")
  file(WRITE "${page}" "${text}")
  if(KESTREL_MAN_GZIP)
    execute_process(COMMAND "${KESTREL_MAN_GZIP}" -9 -n -f "${page}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "gzip ${page} failed: ${status}")
    endif()
    set(page "${page}.gz")
  endif()
  file(INSTALL DESTINATION "${full_MANDIR}/man${section}" TYPE FILE
       PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ FILES "${page}")
endforeach()
