# Read by cpack before it builds a package (CPACK_PROJECT_CONFIG_FILE).

# A Debian package says who answers for it.
if(NOT CPACK_PACKAGE_CONTACT AND NOT CPACK_DEBIAN_PACKAGE_MAINTAINER)
  message(FATAL_ERROR "the package needs a Maintainer: configure with "
    "-DRETRACE_PACKAGE_MAINTAINER=\"Name <address>\" (or run cpack -D CPACK_PACKAGE_CONTACT=\"Name <address>\")")
endif()

# The release date as the time of every file and of the archives, so that the
# same build gives the same package; a time set from outside is kept.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_RETRACE_SOURCE_DATE_EPOCH})
endif()
