# Generators of the logo picture and the emblem table.
#   make_logo_mask  FreeType: draws the logo's letters into assets/logo_mask.txt
#   make_logo       shades the mask into assets/logo.tga (integer arithmetic)
#   make_emblem     assets/emblem.txt -> src/effects/emblem_image.cpp
# `ninja regenerate_logo` rebuilds the committed logo and emblem from their
# sources; the program tests check that doing so changes nothing.
retrace_asset_generator(make_logo)
retrace_asset_generator(make_emblem)

pkg_check_modules(FREETYPE IMPORTED_TARGET freetype2)
if(FREETYPE_FOUND)
  retrace_asset_generator(make_logo_mask)
  target_link_libraries(make_logo_mask PRIVATE PkgConfig::FREETYPE)
  # Redrawing the letters is a deliberate step (the mask may be touched up
  # by hand afterwards), so it is its own target.
  set(RETRACE_LOGO_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
  add_custom_target(redraw_logo_mask
    COMMAND make_logo_mask ${RETRACE_LOGO_FONT}
            ${CMAKE_SOURCE_DIR}/assets/logo_mask.txt
    COMMENT "Drawing the logo's letters from DejaVu Sans Bold")
endif()

add_custom_target(regenerate_logo
  COMMAND make_logo ${CMAKE_SOURCE_DIR}/assets/logo_mask.txt ${CMAKE_SOURCE_DIR}/assets/logo.tga
  COMMAND make_emblem ${CMAKE_SOURCE_DIR}/assets/emblem.txt ${CMAKE_SOURCE_DIR}/src/effects/emblem_image.cpp
  COMMENT "Regenerating assets/logo.tga and the emblem table")

# The program tests run the generators; tests.cmake defines their binary
# later, so the link is made once every area file has been read.
function(retrace_link_logo_generators)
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
endfunction()
cmake_language(DEFER CALL retrace_link_logo_generators)
