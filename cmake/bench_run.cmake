# Whole-process timing of a headless run: `ninja run_bench`.
if(RETRACE_BENCHMARKS)
  add_custom_target(run_bench
    COMMAND sh ${CMAKE_SOURCE_DIR}/bench/run_bench.sh $<TARGET_FILE:retrace>
    DEPENDS retrace
    USES_TERMINAL
    COMMENT "Timing retrace --frames 10000 --no-sound")
endif()
