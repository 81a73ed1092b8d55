# `cpack -G DEB` (in the build folder): a Debian package of what
# install.cmake installs, under /usr, with our copyright file.
set(CPACK_PACKAGE_NAME retrace)
set(CPACK_PACKAGE_VENDOR "the retrace developers")
# Debian wants "Name <address>": whoever builds a package for others gives
# their own.
set(RETRACE_PACKAGE_MAINTAINER "the retrace developers" CACHE STRING
  "The Debian package's Maintainer field, as Name <address>")
set(CPACK_PACKAGE_CONTACT "${RETRACE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "386 VGA intro with AdLib music, on an emulated PC")
# Lines of at most 80 columns, as Debian shows them.
set(CPACK_PACKAGE_DESCRIPTION
  "A DOS intro: a bouncing logo in a split-screen 320x400 planar VGA mode,
rainbow raster lines, a big scroller, a page writer, a dot field, palette
fades and HSC-Tracker music on an AdLib card. retrace runs it on an emulated
PC of its own, in a window with sound, in a terminal, or headless to PNG
frames, WAV, an OPL capture or a video. RETRACE.EXE, the same program for
real-mode DOS, comes with a launcher for DOSBox.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Not "games": Debian keeps those in /usr/games, and this is no game.
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The library packages retrace links, found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# ffmpeg for --record, DOSBox for RETRACE.EXE.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "ffmpeg, dosbox")

# Debian keeps the copyright file in the package's doc folder.
install(FILES ${CMAKE_SOURCE_DIR}/dist/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The man page and the changelog gzipped, as Debian keeps them.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/dist/debian_layout.cmake)

set(CPACK_GENERATOR DEB)
include(CPack)

# The package built, unpacked into a throwaway root and run from there.
find_program(RETRACE_DPKG_DEB dpkg-deb)
if(RETRACE_TESTS AND RETRACE_DPKG_DEB AND RETRACE_DOS)
  add_test(NAME release.debian_package_installs_and_runs
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/release/package_test.sh ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
  set_tests_properties(release.debian_package_installs_and_runs PROPERTIES LABELS release TIMEOUT 300)
endif()
