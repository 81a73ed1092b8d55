# The small font's generator. Rebuild the picture after editing the art with
#   make_smallfont assets/smallfont.txt assets/smallfont.tga
retrace_asset_generator(make_smallfont CHECK smallfont.txt smallfont.tga)
