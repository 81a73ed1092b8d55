# What `cmake --install` puts where, and the files made for it: the man page
# (version and date filled in), the desktop entry and the icon.
#   bin/retrace, bin/retrace-dos (the DOSBox launcher)
#   share/retrace/RETRACE.EXE
#   share/retrace/templates/: retrace.html (the page, when tools/dev web has
#     built it), and beside it the AdPlug source tarball and ADPLUG-NOTICE.txt
#   share/man/man6/retrace.6, share/man/man6/retrace-dos.6
#   share/applications/ID.desktop, share/metainfo/ID.metainfo.xml (ID: RETRACE_APP_ID)
#   share/icons/hicolor/{16x16,...,256x256,scalable}/apps/retrace.{png,svg}
#   share/bash-completion/completions/retrace, retrace-dos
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
# The page (build/web/index.html, made by tools/dev web after this build, not
# by it): --write-page starts from it, and it plays in a browser as it is. In
# a templates folder, which tells Debian's lintian an HTML file there is no
# documentation misplaced. A build without it installs everything else and
# says so. retrace finds it
# from its own folder, by the path from the one to the other under the same
# prefix, so no folder of the build or the install is compiled in.
set(RETRACE_PAGE_BUILT ${CMAKE_BINARY_DIR}/web/index.html)
set(RETRACE_PAGE_NAME retrace.html)
file(RELATIVE_PATH RETRACE_PAGE_FROM_PROGRAM ${CMAKE_INSTALL_FULL_BINDIR}
  ${CMAKE_INSTALL_FULL_DATADIR}/retrace/templates/${RETRACE_PAGE_NAME})
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/host/maker/write_page.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS RETRACE_INSTALLED_PAGE="${RETRACE_PAGE_FROM_PROGRAM}")
install(CODE "
  set(page_folder \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/retrace/templates\")
  if(EXISTS \"${RETRACE_PAGE_BUILT}\")
    file(INSTALL \"${RETRACE_PAGE_BUILT}\" DESTINATION \"\${page_folder}\" RENAME ${RETRACE_PAGE_NAME})
    # The source of the LGPL emulator in it, and the notice, as its footer
    # links them: beside it, as tools/dev web puts them.
    file(GLOB beside \"${CMAKE_BINARY_DIR}/web/ADPLUG-NOTICE.txt\" \"${CMAKE_BINARY_DIR}/web/adplug_*.orig.tar.xz\")
    file(INSTALL \${beside} DESTINATION \"\${page_folder}\")
  else()
    message(STATUS \"No page to install: ${RETRACE_PAGE_BUILT} is not built (tools/dev web); \"
      \"without \${page_folder}/${RETRACE_PAGE_NAME} the installed retrace --write-page needs RETRACE_PAGE=FILE\")
  endif()
")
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
# The desktop entry and the AppStream entry go by one reverse-DNS id; whoever
# publishes retrace under a domain of their own gives theirs.
set(RETRACE_APP_ID "io.github.retrace.retrace" CACHE STRING
  "The AppStream id (reverse DNS): the names of the desktop entry and the metainfo file")
if(RETRACE_HOMEPAGE)
  set(RETRACE_METAINFO_URL "  <url type=\"homepage\">${RETRACE_HOMEPAGE}</url>\n")
else()
  set(RETRACE_METAINFO_URL "")
endif()
configure_file(${CMAKE_SOURCE_DIR}/dist/retrace.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/dist/${RETRACE_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_SOURCE_DIR}/dist/retrace.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
  RENAME ${RETRACE_APP_ID}.desktop)
install(FILES ${CMAKE_BINARY_DIR}/dist/${RETRACE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The icon, drawn by tools/make_icon.py: a picture for each size the desktop
# asks for, and one that scales.
foreach(size 16 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/dist/icons/retrace-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME retrace.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/dist/icons/retrace.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# One file serves both programs; bash-completion loads a command's file by
# the command's name.
install(FILES ${CMAKE_SOURCE_DIR}/dist/retrace.bash-completion
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME retrace)
if(RETRACE_DOS)
  install(CODE "file(CREATE_LINK retrace
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/bash-completion/completions/retrace-dos\" SYMBOLIC)")
endif()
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
    # The icons are what tools/make_icon.py draws.
    add_test(NAME release.icons_are_current
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/make_icon.py --check ${CMAKE_SOURCE_DIR}/dist/icons)
    set_tests_properties(release.icons_are_current PROPERTIES LABELS release)
  endif()
  # The bash completion offers every option the programs' --help shows.
  set(RETRACE_BASH_COMPLETION_FRAMEWORK /usr/share/bash-completion/bash_completion)
  if(EXISTS ${RETRACE_BASH_COMPLETION_FRAMEWORK})
    add_test(NAME release.bash_completion_offers_every_option
      COMMAND bash ${CMAKE_SOURCE_DIR}/tests/release/completion_test.sh $<TARGET_FILE:retrace>
              ${CMAKE_SOURCE_DIR}/tools/retrace-dos ${CMAKE_SOURCE_DIR}/dist/retrace.bash-completion
              ${RETRACE_BASH_COMPLETION_FRAMEWORK})
    set_tests_properties(release.bash_completion_offers_every_option PROPERTIES LABELS release)
  else()
    message(STATUS "bash-completion missing: the completion is not tried")
  endif()
  # The README's picture is what the program draws today.
  find_program(RETRACE_CONVERT convert)
  if(RETRACE_CONVERT)
    add_test(NAME release.pictures_are_current
      COMMAND sh ${CMAKE_SOURCE_DIR}/tools/make_pictures.sh --check ${CMAKE_BINARY_DIR})
    set_tests_properties(release.pictures_are_current PROPERTIES LABELS release)
  endif()
endif()
