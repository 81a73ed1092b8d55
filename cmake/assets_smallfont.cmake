# The small font's generator. Rebuild the picture after editing the art with
#   make_smallfont assets/smallfont.txt assets/smallfont.tga
add_executable(make_smallfont tools/make_smallfont.cpp)
target_compile_options(make_smallfont PRIVATE ${RETRACE_WARNINGS})

if(RETRACE_TESTS)
  enable_testing()
  add_test(NAME assets.smallfont_regenerates
    COMMAND make_smallfont --check ${CMAKE_SOURCE_DIR}/assets/smallfont.txt
            ${CMAKE_SOURCE_DIR}/assets/smallfont.tga)
  set_tests_properties(assets.smallfont_regenerates PROPERTIES LABELS assets)
endif()
