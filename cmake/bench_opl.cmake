# The card's chip per sample against stock Nuked (Google Benchmark): `build/opl_bench`.
# Only where the chip is compiled from adplug's source (stock Nuked comes from
# the same unit).
if(RETRACE_BENCHMARKS AND NOT RETRACE_SYSTEM_OPL)
  find_package(benchmark REQUIRED)
  add_executable(opl_bench ${CMAKE_SOURCE_DIR}/bench/opl_bench.cpp)
  target_compile_options(opl_bench PRIVATE ${RETRACE_WARNINGS})
  target_link_libraries(opl_bench PRIVATE retrace_opl benchmark::benchmark benchmark::benchmark_main)
endif()
