# What `cmake --install` puts where, and the files made for it: the man page
# (version and date filled in), the desktop entry and the icon.
#   bin/retrace, bin/retrace-dos (the DOSBox launcher)
#   share/retrace/RETRACE.EXE
#   share/man/man6/retrace.6, share/man/man6/retrace-dos.6
#   share/applications/retrace.desktop, share/icons/hicolor/256x256/apps/retrace.png
#   share/doc/retrace/: README.md, CHANGELOG.md, LICENSE, THIRD-PARTY-NOTICES.md
include(GNUInstallDirs)

# The release date is the one of this version's entry in CHANGELOG.md, so
# that a new version cannot go out without one.
file(STRINGS ${CMAKE_SOURCE_DIR}/CHANGELOG.md RETRACE_CHANGELOG_ENTRY ENCODING UTF-8
  REGEX "^## ${PROJECT_VERSION} ")
if(NOT RETRACE_CHANGELOG_ENTRY MATCHES "([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])")
  message(FATAL_ERROR "CHANGELOG.md has no entry '## ${PROJECT_VERSION} — YYYY-MM-DD' for this version")
endif()
set(RETRACE_RELEASE_DATE ${CMAKE_MATCH_1})


install(TARGETS retrace RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(RETRACE_DOS)
  install(FILES ${RETRACE_EXE} DESTINATION ${CMAKE_INSTALL_DATADIR}/retrace)
  install(PROGRAMS ${CMAKE_SOURCE_DIR}/tools/retrace-dos DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(RETRACE_MAN_PAGES retrace retrace-dos)
else()
  set(RETRACE_MAN_PAGES retrace)
endif()
# The man page names the files under the prefix of the install itself, which
# cpack sets to /usr for the package: so it is made when installing.
install(CODE "
  set(PROJECT_VERSION ${PROJECT_VERSION})
  set(RETRACE_RELEASE_DATE ${RETRACE_RELEASE_DATE})
  set(RETRACE_INSTALL_DATADIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/retrace\")
  set(RETRACE_INSTALL_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  foreach(page ${RETRACE_MAN_PAGES})
    configure_file(${CMAKE_SOURCE_DIR}/dist/\${page}.6.in ${CMAKE_BINARY_DIR}/man/\${page}.6 @ONLY)
    file(INSTALL ${CMAKE_BINARY_DIR}/man/\${page}.6
         DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man6\")
  endforeach()
")
install(FILES ${CMAKE_SOURCE_DIR}/dist/retrace.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/dist/retrace.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
install(FILES README.md CHANGELOG.md LICENSE THIRD-PARTY-NOTICES.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

if(RETRACE_TESTS)
  find_package(Python3 COMPONENTS Interpreter)
  if(Python3_FOUND)
    # Every option of --help in the man page and no other, and every window
    # key of --help among its keys; --version shows this version.
    add_test(NAME release.man_page_lists_every_option_and_key
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/release/man_page_test.py
              $<TARGET_FILE:retrace> ${CMAKE_SOURCE_DIR}/dist/retrace.6.in ${PROJECT_VERSION})
    set_tests_properties(release.man_page_lists_every_option_and_key PROPERTIES LABELS release)
  endif()
  # The icon and the README's picture are what the program draws today.
  find_program(RETRACE_CONVERT convert)
  if(RETRACE_CONVERT)
    add_test(NAME release.pictures_are_current
      COMMAND sh ${CMAKE_SOURCE_DIR}/tools/make_pictures.sh --check ${CMAKE_BINARY_DIR})
    set_tests_properties(release.pictures_are_current PROPERTIES LABELS release)
  endif()
endif()
