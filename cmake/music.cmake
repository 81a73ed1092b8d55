# The music kit's fuzz target: the kit alone, on a door of its own that checks
# every read against the module's bounds (tests/music/fuzz).
set(RETRACE_KIT_SOURCES
  ${CMAKE_SOURCE_DIR}/src/program/music/kit/detect.cpp
  ${CMAKE_SOURCE_DIR}/src/program/music/kit/hsc_player.cpp
  ${CMAKE_SOURCE_DIR}/src/program/music/kit/opl.cpp
  ${CMAKE_SOURCE_DIR}/src/program/music/kit/song.cpp)
# It brings its own door, so music_tests leaves tests/music/fuzz out
# (tests.cmake).
set(RETRACE_KIT_FUZZER_SOURCE ${CMAKE_SOURCE_DIR}/tests/music/fuzz/kit_fuzzer.cpp)

if(RETRACE_TESTS)
  # Any compiler: random modules, with the sanitizers where the compiler has them.
  add_executable(music_kit_fuzz_smoke ${RETRACE_KIT_FUZZER_SOURCE} ${RETRACE_KIT_SOURCES})
  target_include_directories(music_kit_fuzz_smoke PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/src/program)
  target_compile_definitions(music_kit_fuzz_smoke PRIVATE RETRACE_FUZZ_STANDALONE)
  target_compile_options(music_kit_fuzz_smoke PRIVATE ${RETRACE_WARNINGS}
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(music_kit_fuzz_smoke PRIVATE -fsanitize=address,undefined)
  add_test(NAME music_kit_fuzz_smoke COMMAND music_kit_fuzz_smoke 2000)
  set_tests_properties(music_kit_fuzz_smoke PROPERTIES LABELS music)
endif()

# libFuzzer: clang only. Run e.g.  ./music_kit_fuzzer -max_total_time=300 -max_len=40000
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(music_kit_fuzzer ${RETRACE_KIT_FUZZER_SOURCE} ${RETRACE_KIT_SOURCES})
  target_include_directories(music_kit_fuzzer PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/src/program)
  target_compile_options(music_kit_fuzzer PRIVATE ${RETRACE_WARNINGS}
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(music_kit_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
endif()
