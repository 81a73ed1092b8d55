# QEMU as a second test PC (tests/qemu): a boot sector of ours, assembled by
# GNU as, boots a floppy holding RETRACE.EXE and serves the DOS functions the
# program calls. After dos.cmake; the tests carry the label "qemu".
if(NOT RETRACE_DOS)
  return()
endif()

find_program(RETRACE_GNU_AS NAMES as)
set(RETRACE_QEMU_BOOT ${RETRACE_DOS_DIR}/qemu-boot.bin)
set(RETRACE_QEMU_FLOPPY ${RETRACE_DOS_DIR}/RETRACE.IMG)
if(NOT RETRACE_GNU_AS)
  message(STATUS "QEMU boot sector off: needs GNU as")
  return()
endif()
add_custom_command(OUTPUT ${RETRACE_QEMU_BOOT}
  COMMAND ${RETRACE_GNU_AS} --32 -o ${RETRACE_DOS_DIR}/qemu-boot.o ${CMAKE_SOURCE_DIR}/tests/qemu/boot.s
  COMMAND ${RETRACE_DOS_LD} -m elf_i386 -Ttext=0x7C00 --oformat binary -e _start
          -o ${RETRACE_QEMU_BOOT} ${RETRACE_DOS_DIR}/qemu-boot.o
  DEPENDS ${CMAKE_SOURCE_DIR}/tests/qemu/boot.s
  COMMENT "QEMU boot sector")
find_package(Python3 COMPONENTS Interpreter)
if(NOT Python3_FOUND)
  return()
endif()
# A floppy that boots into the intro: qemu-system-i386 -drive file=...,if=floppy.
add_custom_command(OUTPUT ${RETRACE_QEMU_FLOPPY}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/qemu/make_floppy.py
          ${RETRACE_QEMU_BOOT} ${RETRACE_EXE} ${RETRACE_QEMU_FLOPPY}
  DEPENDS ${RETRACE_QEMU_BOOT} ${RETRACE_EXE} ${CMAKE_SOURCE_DIR}/tests/qemu/make_floppy.py
  COMMENT "QEMU floppy with RETRACE.EXE")
add_custom_target(qemu_floppy ALL DEPENDS ${RETRACE_QEMU_FLOPPY})

if(NOT RETRACE_TESTS)
  return()
endif()
find_program(RETRACE_QEMU NAMES qemu-system-i386)
if(NOT RETRACE_QEMU)
  message(STATUS "QEMU tests off: need qemu-system-i386")
  return()
endif()
foreach(qemu_case skip run diag)
  add_test(NAME qemu_${qemu_case}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/qemu/test_qemu.py ${qemu_case}
            --qemu ${RETRACE_QEMU} --boot ${RETRACE_QEMU_BOOT} --exe ${RETRACE_EXE}
            --diag ${RETRDIAG_EXE} --host $<TARGET_FILE:retrace> --work ${CMAKE_BINARY_DIR}/qemu-tests)
  set_tests_properties(qemu_${qemu_case} PROPERTIES LABELS "qemu" TIMEOUT 300)
endforeach()
