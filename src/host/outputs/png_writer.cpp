// Indexed PNG files through libpng, each written under a temporary name.
#include "host/outputs/png_writer.h"

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <csetjmp>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "host/outputs/dac_colours.h"

namespace host {

namespace {

// A run writes thousands of frames: fast compression, no row filters (the
// pictures are flat colour runs, which Z_RLE packs well on its own).
constexpr int kCompressionLevel = 1;

void png_warned(png_structp, png_const_charp) {}

// libpng reports errors by longjmp; nothing in here has a destructor to skip.
bool encode(FILE* file, const pc::Frame& frame, const png_color* palette) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, png_warned);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, kCompressionLevel);
    png_set_compression_strategy(png, Z_RLE);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, pc::Frame::kWidth, pc::Frame::kHeight, 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_set_PLTE(png, info, palette, 256);
    png_write_info(png, info);
    for (int y = 0; y < pc::Frame::kHeight; ++y)
        png_write_row(png, frame.pixels.data() + size_t(y) * pc::Frame::kWidth);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

void write_indexed_png(const std::string& path, const pc::Frame& frame) {
    const std::string temporary = path + ".part";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) throw std::runtime_error("cannot write " + temporary + ": " + std::strerror(errno));
    const std::array<uint8_t, 768> rgb = widened_palette(frame.dac);
    png_color palette[256];
    for (int i = 0; i < 256; ++i) palette[i] = {rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]};
    const bool written = encode(file, frame, palette) && std::fflush(file) == 0 && !std::ferror(file);
    if (std::fclose(file) != 0 || !written) {
        std::remove(temporary.c_str());
        throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
        throw std::runtime_error("cannot rename " + temporary + ": " + std::strerror(errno));
}

PngSequenceWriter::PngSequenceWriter(std::string directory) : directory_(std::move(directory)) {
    std::error_code ec;
    std::filesystem::create_directories(directory_, ec);
    if (ec) throw std::runtime_error("cannot create " + directory_ + ": " + ec.message());
}

std::string PngSequenceWriter::file_name(uint64_t number) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(number));
    return name;
}

void PngSequenceWriter::write(const pc::Frame& frame, uint64_t number) {
    write_indexed_png(directory_ + "/" + file_name(number), frame);
}

}  // namespace host
