# Compiles every program source (src/program/control, display, effects,
# music and the kit) with the real-mode DOS flags, to assembler text:
#   -DCXX=<clang++> -DFLAGS=<list> -DSOURCE_DIR=<repository>
# A host header, floating point in a register or a construct clang cannot
# take to 16-bit code fails here even when no DOS image is built.
file(GLOB_RECURSE sources
  ${SOURCE_DIR}/src/program/control/*.cpp ${SOURCE_DIR}/src/program/display/*.cpp
  ${SOURCE_DIR}/src/program/effects/*.cpp ${SOURCE_DIR}/src/program/music/*.cpp)
if(NOT sources)
  message(FATAL_ERROR "no program sources under ${SOURCE_DIR}/src")
endif()
set(failed)
foreach(src ${sources})
  execute_process(COMMAND ${CXX} ${FLAGS} -S -o - ${src}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE code ERROR_VARIABLE err)
  # Floating point compiles into calls of the soft-float runtime.
  string(REGEX MATCHALL "__(add|sub|mul|div|neg|cmp|eq|ne|lt|le|gt|ge|unord|fix|fixuns|float|floatun|extend|trunc|pow)[a-z]*[sdtx]f[0-9]?" soft_float "${code}")
  if(NOT rc EQUAL 0)
    list(APPEND failed ${src})
    message("${err}")
  elseif(soft_float)
    list(APPEND failed ${src})
    list(REMOVE_DUPLICATES soft_float)
    message("${src}: floating point (${soft_float})")
  endif()
endforeach()
list(LENGTH sources count)
if(failed)
  message(FATAL_ERROR "not freestanding for DOS: ${failed}")
endif()
message(STATUS "${count} program sources compile for real-mode DOS")
