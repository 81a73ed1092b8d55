# A build of its own assets (-DRETRACE_ASSETS=the test set), run by ctest as
#   cmake -DSOURCE_DIR=... -DWORK=... -DRETRACE=<this build's retrace>
#         -DCXX=... -DDOS=ON|OFF -DSYSTEM_OPL=ON|OFF -DADPLUG_SOURCE_DIR=...
#         -P custom_build.cmake
# (the card's chip as this build has it).
# Its retrace plays what this build's `retrace --assets SET` plays, frame
# for frame and sample for sample, and its RETRACE.EXE is the one
# `retrace --assets SET --write-exe` writes, byte for byte.
set(set ${SOURCE_DIR}/tests/maker/set)
set(build ${WORK}/build)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}")
  endif()
endfunction()

run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} -G Ninja -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_CXX_COMPILER=${CXX} -DRETRACE_TESTS=OFF -DRETRACE_DOS=${DOS} -DRETRACE_ASSETS=${set}
    -DRETRACE_SYSTEM_OPL=${SYSTEM_OPL} -DADPLUG_SOURCE_DIR=${ADPLUG_SOURCE_DIR})
set(targets retrace)
if(DOS)
  list(APPEND targets retrace_exe)
endif()
run(${CMAKE_COMMAND} --build ${build} --target ${targets})

set(frames 1200)  # the first page is being written by then
run(${build}/retrace --frames ${frames} --png ${WORK}/built --wav ${WORK}/built.wav)
run(${RETRACE} --assets ${set} --frames ${frames} --png ${WORK}/given --wav ${WORK}/given.wav)
file(GLOB built RELATIVE ${WORK}/built ${WORK}/built/*.png)
list(LENGTH built count)
if(NOT count GREATER frames)
  message(FATAL_ERROR "the build of the set wrote ${count} frames")
endif()
foreach(name ${built} built.wav)
  if(name STREQUAL "built.wav")
    set(a ${WORK}/built.wav)
    set(b ${WORK}/given.wav)
  else()
    set(a ${WORK}/built/${name})
    set(b ${WORK}/given/${name})
  endif()
  file(SHA256 ${a} ha)
  file(SHA256 ${b} hb)
  if(NOT ha STREQUAL hb)
    message(FATAL_ERROR "${name}: the build of the set and retrace --assets differ")
  endif()
endforeach()
# The built-in set's frames are not these: the set did reach the build.
run(${RETRACE} --frames ${frames} --png ${WORK}/built-in --no-sound)
file(SHA256 ${WORK}/built/frame-001200.png a)
file(SHA256 ${WORK}/built-in/frame-001200.png b)
if(a STREQUAL b)
  message(FATAL_ERROR "the build of the set shows the built-in assets")
endif()

if(DOS)
  run(${RETRACE} --assets ${set} --write-exe ${WORK}/RETRACE.EXE)
  file(SHA256 ${WORK}/RETRACE.EXE a)
  file(SHA256 ${build}/dos/RETRACE.EXE b)
  if(NOT a STREQUAL b)
    message(FATAL_ERROR "the set's build of RETRACE.EXE is not what --write-exe writes")
  endif()
endif()
file(REMOVE_RECURSE ${WORK})
