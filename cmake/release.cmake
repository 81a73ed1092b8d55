# The scene release: `cmake --build build --target release` writes
# build/retrace.zip (RETRACE.EXE, FILE_ID.DIZ, RETRACE.NFO; see
# dist/make_release_zip.cmake).  Part of every build, since it costs nothing,
# so the test below always has a zip to unpack.
if(NOT RETRACE_DOS)
  return()
endif()

set(RETRACE_RELEASE_ZIP ${CMAKE_BINARY_DIR}/retrace.zip)
add_custom_command(OUTPUT ${RETRACE_RELEASE_ZIP}
  COMMAND ${CMAKE_COMMAND} -DEXE=${RETRACE_EXE} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
          -DSTAGE=${CMAKE_BINARY_DIR}/release -DZIP=${RETRACE_RELEASE_ZIP}
          -DVERSION=${PROJECT_VERSION} -DDATE=${RETRACE_RELEASE_DATE}
          -P ${CMAKE_SOURCE_DIR}/dist/make_release_zip.cmake
  DEPENDS ${RETRACE_EXE} ${CMAKE_SOURCE_DIR}/dist/make_release_zip.cmake
          ${CMAKE_SOURCE_DIR}/dist/FILE_ID.DIZ ${CMAKE_SOURCE_DIR}/dist/RETRACE.NFO
  COMMENT "Packing retrace.zip"
  VERBATIM)
add_custom_target(release ALL DEPENDS ${RETRACE_RELEASE_ZIP})

# The zip's rules, and its EXE run from it in DOSBox (tests/dos/release_zip.py).
if(RETRACE_TESTS AND RETRACE_DOSBOX AND RETRACE_XVFB_RUN AND RETRACE_XDOTOOL AND Python3_FOUND)
  add_test(NAME dos_release_zip
    COMMAND ${RETRACE_XVFB_RUN} -a -s "-screen 0 1024x768x24 -noreset"
            ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/dos/release_zip.py
            ${RETRACE_DOS_TEST_ARGS} --zip ${RETRACE_RELEASE_ZIP})
  set_tests_properties(dos_release_zip PROPERTIES
    LABELS "dos" TIMEOUT 300 SKIP_RETURN_CODE 77 RESOURCE_LOCK dosbox)
endif()
