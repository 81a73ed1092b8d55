# The bus accesses of each pass, counted by the emulated PC, and their time on
# an ISA bus: `ninja bus_count_run` (bench/bus_count.cpp).
if(RETRACE_BENCHMARKS)
  add_executable(bus_count ${CMAKE_SOURCE_DIR}/bench/bus_count.cpp)
  target_compile_options(bus_count PRIVATE ${RETRACE_WARNINGS})
  target_link_libraries(bus_count PRIVATE retrace_program retrace_host_door)
  add_custom_target(bus_count_run
    COMMAND bus_count 10000
    DEPENDS bus_count
    USES_TERMINAL
    COMMENT "Counting the bus accesses of 10,000 passes")
endif()
