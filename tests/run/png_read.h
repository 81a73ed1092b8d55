// Reads back a PNG file for the tests: header, palette and pixel indices.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct PngImage {
    bool ok = false;
    uint32_t width = 0, height = 0;
    int bit_depth = 0, color_type = 0;
    std::vector<png_color> palette;
    std::vector<uint8_t> pixels;  // one byte per pixel, rows top first
};

inline PngImage read_png(const std::string& path) {
    PngImage img;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return img;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        img.ok = false;
        return img;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    img.width = png_get_image_width(png, info);
    img.height = png_get_image_height(png, info);
    img.bit_depth = png_get_bit_depth(png, info);
    img.color_type = png_get_color_type(png, info);
    png_colorp palette = nullptr;
    int entries = 0;
    if (png_get_PLTE(png, info, &palette, &entries) == PNG_INFO_PLTE) img.palette.assign(palette, palette + entries);
    img.pixels.resize(size_t(img.width) * img.height *
                      (img.bit_depth == 8 && img.color_type == PNG_COLOR_TYPE_PALETTE ? 1 : 4));
    if (img.bit_depth == 8 && img.color_type == PNG_COLOR_TYPE_PALETTE) {
        for (uint32_t y = 0; y < img.height; ++y) rows.push_back(img.pixels.data() + size_t(y) * img.width);
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        img.ok = true;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return img;
}
