# Generators of the logo picture and the emblem's pixels.
#   make_logo_mask  FreeType: draws the logo's letters into assets/logo_mask.txt
#   make_logo       shades the mask into assets/logo.tga (integer arithmetic;
#                   the colour map from assets/colours.txt beside the mask)
#   make_emblem     assets/emblem.txt -> assets/emblem.bin (the checker's rules)
# `ninja regenerate_logo` rebuilds the committed logo and emblem from their
# sources; the program tests check that doing so changes nothing.
retrace_asset_generator(make_logo)
target_link_libraries(make_logo PRIVATE retrace_checker)
retrace_asset_generator(make_emblem CHECK emblem.txt emblem.bin)
target_link_libraries(make_emblem PRIVATE retrace_checker)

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
  COMMAND make_emblem ${CMAKE_SOURCE_DIR}/assets/emblem.txt ${CMAKE_SOURCE_DIR}/assets/emblem.bin
  COMMENT "Regenerating assets/logo.tga and assets/emblem.bin")
