# The intro's colours: assets/colours.txt, checked by the asset checker's
# rules, gives assets/colours.bin (the ColourTables blob); the logo's and the
# big font's generators read colours.txt for their pictures' colour maps.
#   make_colours assets/colours.txt assets/colours.bin
retrace_asset_generator(make_colours CHECK colours.txt colours.bin)
target_link_libraries(make_colours PRIVATE retrace_checker)
