# The scene release: `cmake --build build --target release` writes
# build/retrace.zip (RETRACE.EXE, FILE_ID.DIZ, RETRACE.NFO; see
# dist/make_release_zip.cmake) and build/retrace.mp4, the capture video of the
# whole intro once round (dist/make_release_video.cmake). The zip is part of
# every build, since it costs nothing, so the test below always has one to
# unpack; the video, which ffmpeg takes a while to encode, only of `release`.

# The frames of one round of the intro, counted on a run of its own.
add_executable(intro_frames ${CMAKE_SOURCE_DIR}/tools/intro_frames.cpp)
target_compile_options(intro_frames PRIVATE ${RETRACE_WARNINGS})
target_link_libraries(intro_frames PRIVATE retrace_host)
set(RETRACE_RELEASE_VIDEO ${CMAKE_BINARY_DIR}/retrace.mp4)
# 960x720 encodes in about 40 s; 1600x1200, where every pixel is five across
# and three down, takes about 95 s (docs/performance.md).
set(RETRACE_RELEASE_VIDEO_SIZE 960x720 CACHE STRING "The size of the release's video, WxH (retrace --record-size)")
add_custom_command(OUTPUT ${RETRACE_RELEASE_VIDEO}
  COMMAND ${CMAKE_COMMAND} -DRETRACE=$<TARGET_FILE:retrace> -DINTRO_FRAMES=$<TARGET_FILE:intro_frames>
          -DVIDEO=${RETRACE_RELEASE_VIDEO} -DSIZE=${RETRACE_RELEASE_VIDEO_SIZE}
          -P ${CMAKE_SOURCE_DIR}/dist/make_release_video.cmake
  DEPENDS retrace intro_frames ${CMAKE_SOURCE_DIR}/dist/make_release_video.cmake
  COMMENT "Recording retrace.mp4"
  VERBATIM)
add_custom_target(release DEPENDS ${RETRACE_RELEASE_VIDEO})

if(NOT RETRACE_DOS)
  return()
endif()

set(RETRACE_RELEASE_ZIP ${CMAKE_BINARY_DIR}/retrace.zip)
add_custom_command(OUTPUT ${RETRACE_RELEASE_ZIP}
  COMMAND ${CMAKE_COMMAND} -DEXE=${RETRACE_EXE} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
          -DSTAGE=${CMAKE_BINARY_DIR}/release -DZIP=${RETRACE_RELEASE_ZIP}
          -DVERSION=${PROJECT_VERSION} -DDATE=${RETRACE_RELEASE_DATE} -DHOMEPAGE=${RETRACE_HOMEPAGE}
          -P ${CMAKE_SOURCE_DIR}/dist/make_release_zip.cmake
  DEPENDS ${RETRACE_EXE} ${CMAKE_SOURCE_DIR}/dist/make_release_zip.cmake
          ${CMAKE_SOURCE_DIR}/dist/FILE_ID.DIZ ${CMAKE_SOURCE_DIR}/dist/RETRACE.NFO
  COMMENT "Packing retrace.zip"
  VERBATIM)
add_custom_target(release_zip ALL DEPENDS ${RETRACE_RELEASE_ZIP})
add_dependencies(release release_zip)

# The NFO with and without a homepage.
if(RETRACE_TESTS)
  add_test(NAME release.nfo_names_the_homepage_when_set
    COMMAND ${CMAKE_COMMAND} -DEXE=${RETRACE_EXE} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
            -DWORK=${CMAKE_BINARY_DIR}/nfo-test -P ${CMAKE_SOURCE_DIR}/tests/release/nfo_test.cmake)
  set_tests_properties(release.nfo_names_the_homepage_when_set PROPERTIES LABELS release)
endif()

# The zip's rules, and its EXE run from it in DOSBox (tests/dos/release_zip.py).
if(RETRACE_TESTS AND RETRACE_DOSBOX AND RETRACE_XVFB_RUN AND RETRACE_XDOTOOL AND Python3_FOUND)
  add_test(NAME dos_release_zip
    COMMAND ${RETRACE_XVFB_RUN} -a -s "-screen 0 1024x768x24 -noreset"
            ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/dos/release_zip.py
            ${RETRACE_DOS_TEST_ARGS} --zip ${RETRACE_RELEASE_ZIP})
  set_tests_properties(dos_release_zip PROPERTIES
    LABELS "dos" TIMEOUT 300 SKIP_RETURN_CODE 77 RESOURCE_LOCK dosbox)
endif()
