# `cpack -G DEB` (in the build folder): a Debian package of what
# install.cmake installs, under /usr, laid out as Debian keeps a package
# (dist/debian_layout.cmake) and the same bytes every time it is built from
# the same build (its files' times are the release date's).
set(CPACK_PACKAGE_NAME retrace)
set(CPACK_PACKAGE_VENDOR "the retrace developers")
# Debian wants "Name <address>", of whoever builds the package for others:
# there is no default, and cpack refuses to build the package without one.
set(RETRACE_PACKAGE_MAINTAINER "" CACHE STRING
  "The Debian package's Maintainer field, as Name <address> (needed by cpack)")
# Earlier builds cached a name without an address as the default: dropped.
if(RETRACE_PACKAGE_MAINTAINER STREQUAL "the retrace developers")
  set_property(CACHE RETRACE_PACKAGE_MAINTAINER PROPERTY VALUE "")
endif()
if(RETRACE_PACKAGE_MAINTAINER AND NOT RETRACE_PACKAGE_MAINTAINER MATCHES "^[^<>]*[^<> ] <[^<>@ ]+@[^<>@ ]+>$")
  message(FATAL_ERROR "RETRACE_PACKAGE_MAINTAINER is '${RETRACE_PACKAGE_MAINTAINER}'; "
    "Debian wants Name <address>, e.g. -DRETRACE_PACKAGE_MAINTAINER=\"Jo Doe <jo@example.org>\"")
endif()
set(CPACK_PACKAGE_CONTACT "${RETRACE_PACKAGE_MAINTAINER}")
# The package's own revision of this upstream version (Version: 1.0.0-1).
set(RETRACE_DEBIAN_REVISION 1 CACHE STRING "The Debian revision of the package (Version: UPSTREAM-REVISION)")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${RETRACE_DEBIAN_REVISION})
# Where the project lives on the web: the package's Homepage, the AppStream
# entry's and the scene release's pointer (none of them when empty).
set(RETRACE_HOMEPAGE "" CACHE STRING "The project's web page (the package's Homepage field)")
if(RETRACE_HOMEPAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${RETRACE_HOMEPAGE}")
endif()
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
# What lintian says that does not apply to a package built outside Debian.
install(FILES ${CMAKE_SOURCE_DIR}/dist/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME retrace)

# The release date at midnight UTC, in seconds since 1970 (the days counted
# in the proleptic Gregorian calendar, years from March), and as Debian's
# changelog writes a date.
string(REGEX MATCH "^([0-9]+)-0*([0-9]+)-0*([0-9]+)$" date_parts ${RETRACE_RELEASE_DATE})
set(y ${CMAKE_MATCH_1})
set(m ${CMAKE_MATCH_2})
set(d ${CMAKE_MATCH_3})
if(m LESS_EQUAL 2)
  math(EXPR y "${y} - 1")
endif()
math(EXPR era "${y} / 400")
math(EXPR year_of_era "${y} - ${era} * 400")
math(EXPR month_from_march "(${m} + 9) % 12")
math(EXPR day_of_year "(153 * ${month_from_march} + 2) / 5 + ${d} - 1")
math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
math(EXPR release_days "${era} * 146097 + ${day_of_era} - 719468")
math(EXPR RETRACE_RELEASE_EPOCH "${release_days} * 86400")
math(EXPR weekday "(${release_days} + 4) % 7")  # 1970-01-01 was a Thursday
set(weekday_names Sun Mon Tue Wed Thu Fri Sat)
list(GET weekday_names ${weekday} weekday_name)
math(EXPR month_index "${m} - 1")
set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET month_names ${month_index} month_name)
string(SUBSTRING ${RETRACE_RELEASE_DATE} 0 4 year)
set(CPACK_RETRACE_CHANGELOG_DATE "${weekday_name}, ${d} ${month_name} ${year} 00:00:00 +0000")
set(CPACK_RETRACE_SOURCE_DATE_EPOCH ${RETRACE_RELEASE_EPOCH})
set(CPACK_RETRACE_STRIP ${CMAKE_STRIP})

# Read by cpack first: no package without a Maintainer, and the release date
# as every file's time.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/dist/cpack_settings.cmake)
# The staged files laid out as Debian keeps them.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/dist/debian_layout.cmake)

set(CPACK_GENERATOR DEB)
include(CPack)

# The package built, unpacked into a throwaway root and run from there.
find_program(RETRACE_DPKG_DEB dpkg-deb)
if(RETRACE_TESTS AND RETRACE_DPKG_DEB AND RETRACE_DOS)
  add_test(NAME release.debian_package_installs_and_runs
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/release/package_test.sh ${CMAKE_BINARY_DIR}
            ${PROJECT_VERSION} ${RETRACE_DEBIAN_REVISION} ${RETRACE_APP_ID})
  set_tests_properties(release.debian_package_installs_and_runs PROPERTIES LABELS release TIMEOUT 300)
endif()
