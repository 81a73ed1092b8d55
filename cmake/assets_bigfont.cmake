# The big font's generator. Rebuild the picture after editing the art with
#   make_bigfont assets/bigfont.txt assets/bigfont.tga
retrace_asset_generator(make_bigfont CHECK bigfont.txt bigfont.tga)
