# The real-mode DOS build: RETRACE.EXE (the product) and RETRDIAG.EXE (pass
# counting against the vertical retrace, for speed measurements).  The DOS
# test tools and the DOSBox tests are in dos_tests.cmake.
#
# The program sources are compiled a second time with clang++ -m16: 32-bit
# instructions with operand and address prefixes, run in real mode on a 386.
# They see no headers but our own and <stdint.h> (and the door's small
# operations inline, door_inline.h, force-included), and -mgeneral-regs-only
# keeps floating point out (it would need soft-float calls, which the image
# check reports).  A linker script of ours emits the MZ header.
option(RETRACE_DOS "Build the DOS executables with clang++ -m16" ON)
# The host writes RETRACE.EXE with other assets (retrace --write-exe) from
# the built program and its layout record (src/maker/dos_image.h).
set(RETRACE_DOS_IMAGE_SOURCE ${CMAKE_BINARY_DIR}/dos_image.cpp)
target_sources(retrace_maker PRIVATE ${RETRACE_DOS_IMAGE_SOURCE})
if(NOT RETRACE_DOS)
  file(WRITE ${RETRACE_DOS_IMAGE_SOURCE}.new
    "// Built without the DOS program.\n#include \"maker/dos_image.h\"\n"
    "const maker::DosImage* maker::dos_image() { return nullptr; }\n")
  file(COPY_FILE ${RETRACE_DOS_IMAGE_SOURCE}.new ${RETRACE_DOS_IMAGE_SOURCE} ONLY_IF_DIFFERENT)
  return()
endif()

find_program(RETRACE_DOS_CXX NAMES clang++ clang++-14)
find_program(RETRACE_DOS_LD NAMES ld.bfd ld)
find_program(RETRACE_DOS_OBJCOPY NAMES objcopy)
find_program(RETRACE_DOS_OBJDUMP NAMES objdump)
find_program(RETRACE_DOS_NM NAMES nm)
foreach(tool RETRACE_DOS_CXX RETRACE_DOS_LD RETRACE_DOS_OBJCOPY RETRACE_DOS_OBJDUMP RETRACE_DOS_NM)
  if(NOT ${tool})
    message(FATAL_ERROR "The DOS build needs ${tool} (or configure with -DRETRACE_DOS=OFF)")
  endif()
endforeach()

set(RETRACE_DOS_DIR ${CMAKE_BINARY_DIR}/dos)
set(RETRACE_DOS_SRC ${CMAKE_SOURCE_DIR}/src/platform/dos)

# <stdint.h> and nothing else: the program is freestanding.
execute_process(COMMAND ${RETRACE_DOS_CXX} -print-resource-dir
                OUTPUT_VARIABLE RETRACE_DOS_RESOURCE_DIR OUTPUT_STRIP_TRAILING_WHITESPACE)
set(RETRACE_DOS_INCLUDE ${RETRACE_DOS_DIR}/include)
file(WRITE ${RETRACE_DOS_INCLUDE}/stdint.h.new
  "// The one standard header the program may use (freestanding clang's own).\n"
  "#pragma once\n#include \"${RETRACE_DOS_RESOURCE_DIR}/include/stdint.h\"\n")
file(COPY_FILE ${RETRACE_DOS_INCLUDE}/stdint.h.new ${RETRACE_DOS_INCLUDE}/stdint.h ONLY_IF_DIFFERENT)

set(RETRACE_DOS_TARGET_FLAGS --target=i386-unknown-none -m16 -march=i386)
set(RETRACE_DOS_CXX_FLAGS ${RETRACE_DOS_TARGET_FLAGS}
  -std=c++20 -Os -ffreestanding -fno-exceptions -fno-rtti -fno-pic
  -fno-asynchronous-unwind-tables -fno-threadsafe-statics -mgeneral-regs-only
  -fomit-frame-pointer -nostdinc -isystem ${RETRACE_DOS_INCLUDE}
  -include ${RETRACE_DOS_SRC}/door_inline.h
  ${RETRACE_WARNINGS})
set(RETRACE_DOS_ASM_FLAGS ${RETRACE_DOS_TARGET_FLAGS} -I${RETRACE_BLOB_DIR})
set(RETRACE_DOS_LD_FLAGS -m elf_i386 -nostdlib -z noexecstack --no-warn-rwx-segments)

# retrace_dos_compile(<out-list> <tag> <extra-flags-list> <sources...>)
# Compiles each source to ${RETRACE_DOS_DIR}/<tag>/<path>.o.
function(retrace_dos_compile out tag extra)
  set(objects)
  foreach(src ${ARGN})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
    set(obj ${RETRACE_DOS_DIR}/${tag}/${rel}.o)
    get_filename_component(obj_dir ${obj} DIRECTORY)
    file(MAKE_DIRECTORY ${obj_dir})
    if(src MATCHES "\\.S$")
      set(flags ${RETRACE_DOS_ASM_FLAGS})
    else()
      set(flags ${RETRACE_DOS_CXX_FLAGS} ${extra})
    endif()
    add_custom_command(OUTPUT ${obj}
      COMMAND ${RETRACE_DOS_CXX} ${flags} -MD -MF ${obj}.d -c ${src} -o ${obj}
      DEPENDS ${src}
      DEPFILE ${obj}.d
      COMMENT "DOS ${tag}: ${rel}"
      VERBATIM)
    list(APPEND objects ${obj})
  endforeach()
  set(${out} ${objects} PARENT_SCOPE)
endfunction()

# retrace_dos_link(<name> <output> <script> [LD_FLAGS <flags...>] OBJECTS <objects...>):
# links an ELF image with the script (and the extra linker flags), checks it
# and writes the flat file DOS loads.
function(retrace_dos_link name output script)
  cmake_parse_arguments(PARSE_ARGV 3 ARG "" "" "LD_FLAGS;OBJECTS")
  set(elf ${RETRACE_DOS_DIR}/${name}.elf)
  add_custom_command(OUTPUT ${output}
    COMMAND ${RETRACE_DOS_LD} ${RETRACE_DOS_LD_FLAGS} ${ARG_LD_FLAGS} -T ${script}
            -Map ${RETRACE_DOS_DIR}/${name}.map -o ${elf} ${ARG_OBJECTS}
    COMMAND ${CMAKE_COMMAND} -DIMAGE=${elf} -DNM=${RETRACE_DOS_NM}
            -DOBJDUMP=${RETRACE_DOS_OBJDUMP} -DNAME=${name}
            -P ${RETRACE_DOS_SRC}/check_image.cmake
    COMMAND ${RETRACE_DOS_OBJCOPY} -O binary ${elf} ${output}
    DEPENDS ${ARG_OBJECTS} ${script} ${RETRACE_DOS_SRC}/check_image.cmake
    COMMENT "DOS: linking ${name}"
    VERBATIM)
endfunction()

set(RETRACE_DOS_DOOR_SOURCES
  ${RETRACE_DOS_SRC}/door.cpp
  ${RETRACE_DOS_SRC}/runtime.cpp)
set(RETRACE_DOS_START_SOURCES
  ${RETRACE_DOS_SRC}/crt0.S
  ${RETRACE_DOS_SRC}/interrupt.S
  ${RETRACE_DOS_SRC}/handlers.S
  ${RETRACE_DOS_SRC}/blobs.S)

retrace_dos_compile(program_objects program "" ${RETRACE_PROGRAM_SOURCES})
retrace_dos_compile(door_objects program "" ${RETRACE_DOS_DOOR_SOURCES})
retrace_dos_compile(start_objects program "" ${RETRACE_DOS_START_SOURCES})
# .incbin does not show up in the assembler's dependency file.
add_custom_command(OUTPUT ${RETRACE_DOS_DIR}/program/src/platform/dos/blobs.S.o
  DEPENDS ${RETRACE_BLOB_FILES} APPEND)

set(RETRACE_EXE ${RETRACE_DOS_DIR}/RETRACE.EXE)
retrace_dos_link(retrace ${RETRACE_EXE} ${RETRACE_DOS_SRC}/retrace.ld
  OBJECTS ${start_objects} ${door_objects} ${program_objects})
add_custom_target(retrace_exe ALL DEPENDS ${RETRACE_EXE})
add_executable(dos_layout ${CMAKE_SOURCE_DIR}/tools/dos_layout.cpp)
target_compile_options(dos_layout PRIVATE ${RETRACE_WARNINGS})
add_custom_command(OUTPUT ${RETRACE_DOS_IMAGE_SOURCE}
  COMMAND dos_layout ${RETRACE_DOS_DIR}/retrace.map ${RETRACE_EXE} ${RETRACE_DOS_IMAGE_SOURCE}
  DEPENDS dos_layout ${RETRACE_EXE}
  COMMENT "The layout record of RETRACE.EXE for the host"
  VERBATIM)

# The diagnostic builds: the same program with a door that counts.  The door's
# port reads are inline, so the program is compiled again for them.
# RETRDIAG.EXE counts passes against retraces and nothing else, so that its
# loop costs what the product's does; RETRTIME.EXE also times each per-frame
# operation (the frame loop's calls go through diag.cpp), which adds PIT reads
# to every pass: its pass counts are not the product's.  The figures of the
# program their report ends with are listed outside the door
# (bench/dos_diag_figures.cpp).
retrace_dos_compile(diag_door_objects diag "-DRETRACE_DIAG" ${RETRACE_DOS_DOOR_SOURCES})
retrace_dos_compile(diag_count_objects diag "-DRETRACE_DIAG"
  ${RETRACE_DOS_SRC}/diag.cpp ${CMAKE_SOURCE_DIR}/bench/dos_diag_figures.cpp)
retrace_dos_compile(diag_time_objects diagtime "-DRETRACE_DIAG;-DRETRACE_DIAG_OPERATIONS"
  ${RETRACE_DOS_SRC}/diag.cpp ${CMAKE_SOURCE_DIR}/bench/dos_diag_figures.cpp)
retrace_dos_compile(diag_program_objects diag "-DRETRACE_DIAG" ${RETRACE_PROGRAM_SOURCES})
set(RETRDIAG_EXE ${RETRACE_DOS_DIR}/RETRDIAG.EXE)
retrace_dos_link(retrdiag ${RETRDIAG_EXE} ${RETRACE_DOS_SRC}/retrace.ld
  OBJECTS ${start_objects} ${diag_door_objects} ${diag_count_objects} ${diag_program_objects})
# The frame loop's operations have C names (extern "C" in their headers), so
# each is wrapped by its plain name.
set(RETRACE_TIMED_OPERATIONS fade_scroller_colours cycle_colours step_raster_line
  draw_upper_dots step_text_writer draw_lower_dots step_scroller move_dots step_bounce music_poll)
list(TRANSFORM RETRACE_TIMED_OPERATIONS PREPEND --wrap= OUTPUT_VARIABLE retrace_timed_wraps)
set(RETRTIME_EXE ${RETRACE_DOS_DIR}/RETRTIME.EXE)
retrace_dos_link(retrtime ${RETRTIME_EXE} ${RETRACE_DOS_SRC}/retrace.ld
  LD_FLAGS ${retrace_timed_wraps}
  OBJECTS ${start_objects} ${diag_door_objects} ${diag_time_objects} ${diag_program_objects})
add_custom_target(retrdiag_exe ALL DEPENDS ${RETRDIAG_EXE} ${RETRTIME_EXE})
