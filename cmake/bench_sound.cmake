# A run with sound against the OPL emulator alone: `ninja sound_bench_run`
# (retrace --frames 10000 --wav, whole process, beside CNemuopl replaying the
# run's DRO; the goal is a ratio of 0.6 or less).
if(RETRACE_BENCHMARKS)
  add_executable(sound_bench ${CMAKE_SOURCE_DIR}/bench/sound_bench.cpp)
  target_compile_options(sound_bench PRIVATE ${RETRACE_WARNINGS})
  target_link_libraries(sound_bench PRIVATE PkgConfig::ADPLUG)
  add_custom_target(sound_bench_run
    COMMAND sound_bench $<TARGET_FILE:retrace> 10000 5
    DEPENDS sound_bench retrace
    USES_TERMINAL
    COMMENT "Timing retrace --frames 10000 --wav against Nuked OPL3 alone")
endif()
