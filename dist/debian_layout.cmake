# Run by cpack on the staged files before it makes the Debian package, so that
# they are laid out as Debian keeps them (a plain `cmake --install` leaves
# them as they are):
# - the man pages and the changelogs gzipped (gzip -9n: no name, no time in
#   it): the upstream CHANGELOG.md as changelog.gz, and beside it
#   changelog.Debian.gz, the package's own, one entry for this revision;
# - LICENSE left out: the copyright file holds the same text;
# - the programs without the sections a package does not need (the
#   compiler's .comment and the .note section, as Debian's own tools strip).
file(GLOB_RECURSE staged RELATIVE ${CPACK_TEMPORARY_DIRECTORY} ${CPACK_TEMPORARY_DIRECTORY}/*)
set(staged_man_pages ${staged})
list(FILTER staged_man_pages INCLUDE REGEX "/man/man6/[^/]*\\.6$")
list(TRANSFORM staged_man_pages PREPEND ${CPACK_TEMPORARY_DIRECTORY}/)
set(staged_changelogs ${staged})
list(FILTER staged_changelogs INCLUDE REGEX "/doc/retrace/CHANGELOG\\.md$")
list(TRANSFORM staged_changelogs PREPEND ${CPACK_TEMPORARY_DIRECTORY}/)
if(NOT staged_man_pages OR NOT staged_changelogs)
  message(FATAL_ERROR "no man page or changelog among the staged files in ${CPACK_TEMPORARY_DIRECTORY}")
endif()

foreach(changelog ${staged_changelogs})
  get_filename_component(doc ${changelog} DIRECTORY)
  file(RENAME ${changelog} ${doc}/changelog)
  file(REMOVE ${doc}/LICENSE)
  string(REGEX REPLACE "-.*" "" version "${CPACK_PACKAGE_VERSION}")
  file(WRITE ${doc}/changelog.Debian
"${CPACK_PACKAGE_NAME} (${version}-${CPACK_DEBIAN_PACKAGE_RELEASE}) unstable; urgency=medium

  * Package of the upstream release ${version} (see changelog.gz).

 -- ${CPACK_PACKAGE_CONTACT}  ${CPACK_RETRACE_CHANGELOG_DATE}
")
  list(APPEND staged_to_gzip ${doc}/changelog ${doc}/changelog.Debian)
endforeach()
foreach(f ${staged_man_pages} ${staged_to_gzip})
  execute_process(COMMAND gzip -9nf ${f} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "could not gzip ${f}")
  endif()
endforeach()

file(GLOB_RECURSE staged ${CPACK_TEMPORARY_DIRECTORY}/*)
foreach(f ${staged})
  if(IS_SYMLINK ${f})
    continue()
  endif()
  file(READ ${f} magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")  # ELF
    execute_process(COMMAND ${CPACK_RETRACE_STRIP} --remove-section=.comment --remove-section=.note ${f}
      RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "could not strip ${f}")
    endif()
  endif()
endforeach()
