# One GoogleTest binary per layer; every .cpp under tests/<layer> joins it
# (but tests/music/fuzz, the fuzz target's own, music.cmake). Each links the
# smallest target that holds what it tests: the emulated PC's tests neither
# SDL nor libpng, so a change to a front end relinks only the run tests.
set(RETRACE_TESTS_LINK_pc retrace_pc)
set(RETRACE_TESTS_LINK_program retrace_program retrace_checker retrace_file_outputs)
set(RETRACE_TESTS_LINK_music retrace_session retrace_checker retrace_file_outputs)
set(RETRACE_TESTS_LINK_checker retrace_checker)
set(RETRACE_TESTS_LINK_run retrace_host)
if(RETRACE_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  # Parameterised tests are named by their own name generators (or their
  # index), not by the bytes of their parameters: the same name every build.
  foreach(layer pc program run music checker)
    file(GLOB_RECURSE layer_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${layer}/*.cpp)
    list(FILTER layer_sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/tests/music/fuzz/")
    if(layer_sources)
      add_executable(${layer}_tests ${layer_sources})
      target_include_directories(${layer}_tests PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
      target_compile_options(${layer}_tests PRIVATE ${RETRACE_WARNINGS})
      target_compile_definitions(${layer}_tests PRIVATE
        RETRACE_SOURCE_DIR="${CMAKE_SOURCE_DIR}" RETRACE_BINARY_DIR="${CMAKE_BINARY_DIR}")
      # AdPlug's library: the music tests' oracle, the chip tests' stock emulator.
      target_link_libraries(${layer}_tests PRIVATE ${RETRACE_TESTS_LINK_${layer}} PkgConfig::ADPLUG
        GTest::gtest GTest::gtest_main)
      if(RETRACE_SYSTEM_OPL)
        target_compile_definitions(${layer}_tests PRIVATE RETRACE_SYSTEM_OPL=1)
      endif()
      gtest_discover_tests(${layer}_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES LABELS ${layer})
    endif()
  endforeach()
endif()

# The program tests run the logo generators (assets_logo.cmake).
if(TARGET program_tests)
  add_dependencies(program_tests make_logo make_emblem)
  target_compile_definitions(program_tests PRIVATE
    RETRACE_MAKE_LOGO="$<TARGET_FILE:make_logo>" RETRACE_MAKE_EMBLEM="$<TARGET_FILE:make_emblem>")
  if(TARGET make_logo_mask)
    add_dependencies(program_tests make_logo_mask)
    target_compile_definitions(program_tests PRIVATE
      RETRACE_MAKE_LOGO_MASK="$<TARGET_FILE:make_logo_mask>"
      RETRACE_LOGO_FONT="${RETRACE_LOGO_FONT}")
  endif()
endif()
