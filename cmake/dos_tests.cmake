# The DOS test tools and the DOSBox tests (tests/dos), after dos.cmake:
# DOORTEST.EXE (the door on its own machine), PROBE.COM and LAUNCH.COM.

# A build with assets of its own (-DRETRACE_ASSETS, tests/maker/set) against
# `retrace --assets` and `--write-exe` of this build: a whole second build
# (tests off), so it takes a while.
if(RETRACE_TESTS)
  add_test(NAME assets.custom_build
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DWORK=${CMAKE_BINARY_DIR}/custom-build
            -DRETRACE=$<TARGET_FILE:retrace> -DCXX=${CMAKE_CXX_COMPILER} -DDOS=${RETRACE_DOS}
            -DSYSTEM_OPL=${RETRACE_SYSTEM_OPL} -DADPLUG_SOURCE_DIR=${ADPLUG_SOURCE_DIR}
            -P ${CMAKE_SOURCE_DIR}/tests/maker/custom_build.cmake)
  set_tests_properties(assets.custom_build PROPERTIES LABELS assets TIMEOUT 600)
endif()

if(NOT RETRACE_DOS)
  return()
endif()

set(RETRACE_DOS_TESTS_SRC ${CMAKE_SOURCE_DIR}/tests/dos)
# The tools live outside the door's folder and reach hw.h from src/.
set(RETRACE_DOS_TOOL_FLAGS -I${CMAKE_SOURCE_DIR}/src)

# The door checked on its own machine (tests/dos/test_door.py).
retrace_dos_compile(door_test_objects tools "${RETRACE_DOS_TOOL_FLAGS}" ${RETRACE_DOS_TESTS_SRC}/door_test.cpp)
set(RETRACE_DOOR_TEST_EXE ${RETRACE_DOS_DIR}/DOORTEST.EXE)
retrace_dos_link(door_test ${RETRACE_DOOR_TEST_EXE} ${RETRACE_DOS_SRC}/retrace.ld
  OBJECTS ${start_objects} ${door_objects} ${door_test_objects})

# Two small tools for the DOSBox tests.
retrace_dos_compile(com_objects tools ""
  ${RETRACE_DOS_TESTS_SRC}/com_crt0.S ${RETRACE_DOS_SRC}/interrupt.S)
retrace_dos_compile(probe_objects tools "" ${RETRACE_DOS_TESTS_SRC}/probe.cpp)
retrace_dos_compile(launch_objects tools "" ${RETRACE_DOS_TESTS_SRC}/launch.cpp)
set(RETRACE_PROBE_COM ${RETRACE_DOS_DIR}/PROBE.COM)
set(RETRACE_LAUNCH_COM ${RETRACE_DOS_DIR}/LAUNCH.COM)
retrace_dos_link(probe ${RETRACE_PROBE_COM} ${RETRACE_DOS_TESTS_SRC}/com.ld OBJECTS ${com_objects} ${probe_objects})
retrace_dos_link(launch ${RETRACE_LAUNCH_COM} ${RETRACE_DOS_TESTS_SRC}/com.ld OBJECTS ${com_objects} ${launch_objects})
add_custom_target(probe_com ALL DEPENDS ${RETRACE_PROBE_COM} ${RETRACE_LAUNCH_COM} ${RETRACE_DOOR_TEST_EXE})

# ------------------------------------------------------------------ tests
if(NOT RETRACE_TESTS)
  return()
endif()

# The freestanding guard: every program source, as it is now, compiles for
# real mode with only <stdint.h> and without floating point registers.
add_test(NAME dos_freestanding
  COMMAND ${CMAKE_COMMAND}
    -DCXX=${RETRACE_DOS_CXX}
    "-DFLAGS=${RETRACE_DOS_CXX_FLAGS}"
    -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
    -P ${CMAKE_SOURCE_DIR}/tests/dos/freestanding.cmake)
set_tests_properties(dos_freestanding PROPERTIES LABELS "dos")

find_program(RETRACE_DOSBOX NAMES dosbox)
find_program(RETRACE_XVFB_RUN NAMES xvfb-run)
find_program(RETRACE_XDOTOOL NAMES xdotool)
find_package(Python3 COMPONENTS Interpreter)
if(RETRACE_DOSBOX AND RETRACE_XVFB_RUN AND RETRACE_XDOTOOL AND Python3_FOUND)
  set(RETRACE_DOS_TEST_ARGS
    --dosbox ${RETRACE_DOSBOX} --exe ${RETRACE_EXE} --probe ${RETRACE_PROBE_COM} --launch ${RETRACE_LAUNCH_COM}
    --door-test ${RETRACE_DOOR_TEST_EXE} --assets ${CMAKE_SOURCE_DIR}/assets
    --host $<TARGET_FILE:retrace> --work ${CMAKE_BINARY_DIR}/dos-tests)
  file(GLOB RETRACE_DOS_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/dos/test_*.py)
  # -noreset: the server would otherwise reset when one DOSBox of a test
  # closes and refuse the next one for a moment.
  foreach(test_script ${RETRACE_DOS_TESTS})
    get_filename_component(test_name ${test_script} NAME_WE)
    string(REGEX REPLACE "^test_" "dos_" test_name ${test_name})
    add_test(NAME ${test_name}
      COMMAND ${RETRACE_XVFB_RUN} -a -s "-screen 0 1024x768x24 -noreset"
              ${Python3_EXECUTABLE} ${test_script} ${RETRACE_DOS_TEST_ARGS})
    # One at a time: xvfb-run -a can hand two servers started together the
    # same display number.
    set_tests_properties(${test_name} PROPERTIES
      LABELS "dos" TIMEOUT 600 SKIP_RETURN_CODE 77 RESOURCE_LOCK dosbox)
  endforeach()
  # The capture again on DOSBox's plain VGA, which shows each line as the beam
  # reaches it: a dot drawn after the beam has passed its line shows there.
  add_test(NAME dos_capture_vgaonly
    COMMAND ${RETRACE_XVFB_RUN} -a -s "-screen 0 1024x768x24 -noreset"
            ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/dos/test_capture.py ${RETRACE_DOS_TEST_ARGS}
            --machine vgaonly)
  set_tests_properties(dos_capture_vgaonly PROPERTIES
    LABELS "dos" TIMEOUT 600 SKIP_RETURN_CODE 77 RESOURCE_LOCK dosbox)

  # Speed: not a test.  `ninja dos_benchmark` prints the pass counts of
  # RETRDIAG.EXE at several fixed cycle values, with and without a card
  # (150 s each, side by side; see bench/dos_benchmark.py).
  add_custom_target(dos_benchmark
    COMMAND ${RETRACE_XVFB_RUN} -a -s "-screen 0 1024x768x24 -noreset"
            ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/bench/dos_benchmark.py
            ${RETRACE_DOS_TEST_ARGS} --diag ${RETRDIAG_EXE} --timed ${RETRTIME_EXE}
    DEPENDS retrdiag_exe probe_com
    USES_TERMINAL
    VERBATIM)
else()
  message(STATUS "DOSBox tests off: need dosbox, xvfb-run, xdotool and python3")
endif()
