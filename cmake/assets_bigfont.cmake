# The big font's generator. Rebuild the picture after editing the art with
#   make_bigfont assets/bigfont.txt assets/bigfont.tga
add_executable(make_bigfont tools/make_bigfont.cpp)
target_compile_options(make_bigfont PRIVATE ${RETRACE_WARNINGS})

if(RETRACE_TESTS)
  enable_testing()
  add_test(NAME assets.bigfont_regenerates
    COMMAND make_bigfont --check ${CMAKE_SOURCE_DIR}/assets/bigfont.txt
            ${CMAKE_SOURCE_DIR}/assets/bigfont.tga)
  set_tests_properties(assets.bigfont_regenerates PROPERTIES LABELS assets)
endif()
