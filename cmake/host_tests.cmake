# Whole runs need the `retrace` binary itself; the window front end is tried
# under a virtual X server.  Read after tests.cmake, which makes run_tests.
if(RETRACE_TESTS)
  if(TARGET run_tests)
    add_dependencies(run_tests retrace)
  endif()
  # The terminal's stream painted by a VT parser (Debian's python3-pyte, for
  # Debian's python3, which another python3 first on the PATH may not see).
  find_package(Python3 COMPONENTS Interpreter)
  set(pyte_python "")
  foreach(python ${Python3_EXECUTABLE} /usr/bin/python3)
    if(pyte_python STREQUAL "" AND EXISTS "${python}")
      execute_process(COMMAND ${python} -c "import pyte" RESULT_VARIABLE no_pyte OUTPUT_QUIET ERROR_QUIET)
      if(no_pyte EQUAL 0)
        set(pyte_python ${python})
      endif()
    endif()
  endforeach()
  if(pyte_python)
    add_test(NAME terminal.painted_title_reads_and_colours_follow_the_terminal
      COMMAND ${pyte_python} ${CMAKE_SOURCE_DIR}/tests/run/terminal_paint_test.py $<TARGET_FILE:retrace>)
    # The terminal runs in real time: alone, so its frames keep their time.
    set_tests_properties(terminal.painted_title_reads_and_colours_follow_the_terminal PROPERTIES LABELS run
      TIMEOUT 120 RUN_SERIAL TRUE)
  else()
    message(STATUS "python3-pyte missing: the terminal's painted picture is not checked")
  endif()
  find_program(RETRACE_XVFB_RUN xvfb-run)
  find_program(RETRACE_XDOTOOL xdotool)
  if(RETRACE_XVFB_RUN AND RETRACE_XDOTOOL)
    add_test(NAME window.space_bar_ends_the_run
      COMMAND sh ${CMAKE_SOURCE_DIR}/tests/run/window_test.sh $<TARGET_FILE:retrace>)
    set_tests_properties(window.space_bar_ends_the_run PROPERTIES LABELS window TIMEOUT 120)
    add_test(NAME window.display_lost_ends_through_shutdown
      COMMAND sh ${CMAKE_SOURCE_DIR}/tests/run/window_display_lost_test.sh $<TARGET_FILE:retrace>)
    set_tests_properties(window.display_lost_ends_through_shutdown PROPERTIES LABELS window TIMEOUT 120)
    add_test(NAME window.stderr_closed_keeps_the_x_connection_clean
      COMMAND sh ${CMAKE_SOURCE_DIR}/tests/run/window_stderr_closed_test.sh $<TARGET_FILE:retrace>)
    set_tests_properties(window.stderr_closed_keeps_the_x_connection_clean PROPERTIES LABELS window TIMEOUT 120)
    add_test(NAME window.pause_fades_and_goes_on
      COMMAND sh ${CMAKE_SOURCE_DIR}/tests/run/window_pause_test.sh $<TARGET_FILE:retrace>)
    set_tests_properties(window.pause_fades_and_goes_on PROPERTIES LABELS window TIMEOUT 120)
    add_test(NAME window.host_keys_pause_step_screenshot_volume
      COMMAND sh ${CMAKE_SOURCE_DIR}/tests/run/window_keys_test.sh $<TARGET_FILE:retrace>)
    set_tests_properties(window.host_keys_pause_step_screenshot_volume PROPERTIES LABELS window TIMEOUT 120)
    add_test(NAME window.skip_path_makes_no_window
      COMMAND sh ${CMAKE_SOURCE_DIR}/tests/run/window_no_intro_test.sh $<TARGET_FILE:retrace>)
    set_tests_properties(window.skip_path_makes_no_window PROPERTIES LABELS window TIMEOUT 120)
    # SDL's default renderer on a display without a GPU is found to draw on
    # the CPU (the window then scales the picture itself).
    add_test(NAME window.default_renderer_without_a_gpu_draws_on_the_cpu
      COMMAND ${RETRACE_XVFB_RUN} -a -s "-screen 0 640x480x24" env RETRACE_TEST_NO_GPU_DISPLAY=1
              $<TARGET_FILE:run_tests> --gtest_filter=DefaultRenderer.*)
    set_tests_properties(window.default_renderer_without_a_gpu_draws_on_the_cpu PROPERTIES LABELS window
      TIMEOUT 60 RUN_SERIAL TRUE)
    find_program(RETRACE_IMPORT import)
    find_program(RETRACE_COMPARE compare)
    if(RETRACE_IMPORT AND RETRACE_COMPARE)
      add_test(NAME window.shows_the_frame_drawn_by_its_own_scaler
        COMMAND sh ${CMAKE_SOURCE_DIR}/tests/run/window_picture_test.sh $<TARGET_FILE:retrace>)
      set_tests_properties(window.shows_the_frame_drawn_by_its_own_scaler PROPERTIES LABELS window TIMEOUT 120
        RUN_SERIAL TRUE)
    else()
      message(STATUS "ImageMagick's import or compare missing: the window's picture is not read back")
    endif()
    # The window runs in real time, its sound paced by the audio device: each of
    # these runs alone, so that a machine busy with the other tests cannot
    # starve its sound or its keys' timing.
    set_tests_properties(window.space_bar_ends_the_run window.display_lost_ends_through_shutdown
      window.pause_fades_and_goes_on window.host_keys_pause_step_screenshot_volume
      PROPERTIES RUN_SERIAL TRUE)
  else()
    message(STATUS "xvfb-run or xdotool missing: the window test is left out")
  endif()
endif()
