# The big font's generator. Rebuild the picture after editing the art with
#   make_bigfont assets/bigfont.txt assets/bigfont.tga
# (the colour map from assets/colours.txt beside it).
retrace_asset_generator(make_bigfont CHECK bigfont.txt bigfont.tga)
target_link_libraries(make_bigfont PRIVATE retrace_checker)
