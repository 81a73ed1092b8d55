# Run with cmake -P after linking a DOS image:
#   -DIMAGE=<elf> -DNM=<nm> -DOBJDUMP=<objdump> -DNAME=<what is checked>
# Fails when floating point reached the image: a call into the compiler's
# soft-float runtime (the link would miss it, but say why), or any x87/SSE
# instruction in the code (a 386SX has no FPU).  Reports the near group's size;
# the linker script itself refuses a near group past 64 KB.
execute_process(COMMAND ${NM} ${IMAGE} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NAME}: nm failed on ${IMAGE}")
endif()
string(REGEX MATCHALL "__(add|sub|mul|div|neg|cmp|eq|ne|lt|le|gt|ge|unord|fix|fixuns|float|floatun|extend|trunc|pow)[a-z]*[sdtx]f[0-9]?" soft_float "${symbols}")
if(soft_float)
  list(REMOVE_DUPLICATES soft_float)
  message(FATAL_ERROR "${NAME}: floating point in the program (needs ${soft_float})")
endif()

execute_process(COMMAND ${OBJDUMP} -d -m i8086 --no-show-raw-insn ${IMAGE}
                OUTPUT_VARIABLE code RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NAME}: objdump failed on ${IMAGE}")
endif()
# x87 mnemonics all begin with "f"; SSE and MMX name their registers.
string(REGEX MATCHALL "\n *[0-9a-f]+:\t(f[a-z0-9]+|[a-z0-9]+ [^\n]*%(xmm|mm|st)[^\n]*)" fpu "${code}")
if(fpu)
  message(FATAL_ERROR "${NAME}: floating-point instructions in the code:${fpu}")
endif()

string(REGEX MATCH "([0-9a-f]+) [A-Za-z] __stack_top" top "${symbols}")
if(NOT top)
  message(FATAL_ERROR "${NAME}: no __stack_top in ${IMAGE}")
endif()
math(EXPR near_bytes "0x${CMAKE_MATCH_1}")
message(STATUS "${NAME}: stack top at ${near_bytes} (near group: code, data, bss, stack)")
