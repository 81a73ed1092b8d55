# Scan-out speed of the emulated VGA (Google Benchmark).
if(RETRACE_BENCHMARKS)
  find_package(benchmark REQUIRED)
  add_executable(scanout_bench ${CMAKE_SOURCE_DIR}/bench/scanout_bench.cpp)
  target_compile_options(scanout_bench PRIVATE ${RETRACE_WARNINGS})
  target_link_libraries(scanout_bench PRIVATE retrace_pc benchmark::benchmark benchmark::benchmark_main)
endif()
