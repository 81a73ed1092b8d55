# The small font's generator. Rebuild the picture after editing the art with
#   make_smallfont assets/smallfont.txt assets/smallfont.tga
retrace_asset_generator(make_smallfont CHECK smallfont.txt smallfont.tga)

# The pages' typesetter. Set the pages after editing their source with
#   make_pages assets/pages_source.txt assets/smallfont.txt assets/pages.txt
# (`make_pages --report ...` shows each page's words and time on the screen).
retrace_asset_generator(make_pages)
target_link_libraries(make_pages PRIVATE retrace_checker)
if(RETRACE_TESTS)
  add_test(NAME assets.pages_regenerates
    COMMAND make_pages --check ${CMAKE_SOURCE_DIR}/assets/pages_source.txt
            ${CMAKE_SOURCE_DIR}/assets/smallfont.txt ${CMAKE_SOURCE_DIR}/assets/pages.txt)
  set_tests_properties(assets.pages_regenerates PROPERTIES LABELS assets)
endif()
