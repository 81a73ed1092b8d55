# The window's present path on SDL's software renderer (Google Benchmark).
if(RETRACE_BENCHMARKS)
  find_package(benchmark REQUIRED)
  add_executable(window_bench ${CMAKE_SOURCE_DIR}/bench/window_bench.cpp)
  target_compile_options(window_bench PRIVATE ${RETRACE_WARNINGS})
  target_link_libraries(window_bench PRIVATE retrace_host benchmark::benchmark benchmark::benchmark_main)
endif()
