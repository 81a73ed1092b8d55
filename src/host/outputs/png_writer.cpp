// Indexed PNG files through libpng, each put together in memory and written
// under a temporary name in one call.
#include "host/outputs/png_writer.h"

#include <png.h>
#include <zlib.h>

#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <numeric>
#include <stdexcept>

#include "host/outputs/dac_colours.h"
#include "host/outputs/staged_file.h"

namespace host {

namespace {

// A run writes thousands of frames: fast compression, no row filters (the
// pictures are flat colour runs, which Z_RLE packs well on its own).
constexpr int kCompressionLevel = 1;

void png_warned(png_structp, png_const_charp) {}

// libpng's own handler would print "libpng error: ..."; the caller says what
// failed in one line.
[[noreturn]] void png_failed(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// libpng hands over its output a few bytes at a time (each palette entry,
// each chunk's header and checksum: some 270 pieces a frame); gathered here,
// the file takes one write.
void png_gather(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    try {
        out->insert(out->end(), data, data + size);
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        png_failed(png, nullptr);  // no exception may cross libpng's frames
    }
}

// Given explicitly because libpng would replace a null flush function by its own, which treats the
// pointer as a FILE*.
void png_no_flush(png_structp) {}

// libpng reports errors by longjmp; nothing in here has a destructor to skip.
bool encode(std::vector<uint8_t>& out, const pc::Frame& frame, const png_color* palette, bool at_4_3) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_failed, png_warned);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    out.clear();
    png_set_write_fn(png, &out, png_gather, png_no_flush);
    png_set_compression_level(png, kCompressionLevel);
    png_set_compression_strategy(png, Z_RLE);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, pc::Frame::kWidth, pc::Frame::kHeight, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_set_PLTE(png, info, palette, 256);
    if (at_4_3) {
        const auto [across, down] = pixels_per_unit_at_4_3(pc::Frame::kWidth, pc::Frame::kHeight);
        png_set_pHYs(png, info, across, down, PNG_RESOLUTION_UNKNOWN);
    }
    png_write_info(png, info);
    for (int y = 0; y < pc::Frame::kHeight; ++y)
        png_write_row(png, frame.pixels.data() + size_t(y) * pc::Frame::kWidth);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::pair<uint32_t, uint32_t> pixels_per_unit_at_4_3(uint32_t width, uint32_t height) {
    // Shown 4 wide and 3 high, a pixel is 4 / width across and 3 / height
    // down: so many pixels a unit are width / 4 across and height / 3 down.
    const uint32_t across = 3 * width, down = 4 * height, g = std::gcd(across, down);
    return {across / g, down / g};
}

namespace {

void write_png(const std::string& path, const pc::Frame& frame, std::vector<uint8_t>& buffer, bool at_4_3) {
    const std::array<uint8_t, 768> rgb = widened_palette(frame.dac);
    png_color palette[256];
    for (int i = 0; i < 256; ++i) palette[i] = {rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]};
    errno = 0;
    if (!encode(buffer, frame, palette, at_4_3))
        throw std::runtime_error("cannot write " + path + ": " + (errno ? std::strerror(errno) : "out of memory"));
    StagedFile file(path);
    if (!file.append(buffer.data(), buffer.size()))
        throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
    file.commit();
}

}  // namespace

void write_indexed_png(const std::string& path, const pc::Frame& frame, std::vector<uint8_t>& buffer) {
    write_png(path, frame, buffer, false);
}

void write_indexed_png(const std::string& path, const pc::Frame& frame) {
    std::vector<uint8_t> buffer;
    write_indexed_png(path, frame, buffer);
}

void write_screenshot_png(const std::string& path, const pc::Frame& frame) {
    std::vector<uint8_t> buffer;
    write_png(path, frame, buffer, true);
}

PngSequenceWriter::PngSequenceWriter(std::string directory, bool remove_old_frames) : directory_(std::move(directory)) {
    std::error_code ec;
    std::filesystem::create_directories(directory_, ec);
    if (ec) throw std::runtime_error("cannot create " + directory_ + ": " + ec.message());
    if (!remove_old_frames) return;
    for (const std::string& name : frames_in(directory_)) {
        if (!std::filesystem::remove(directory_ + "/" + name, ec) && ec)
            throw std::runtime_error("cannot remove " + directory_ + "/" + name + ": " + ec.message());
    }
}

bool PngSequenceWriter::is_frame_name(const std::string& name) {
    const std::string prefix = "frame-", suffix = ".png";
    // Prefix and suffix make 10 characters, so "frame-.png" is refused and "frame-1.png" accepted.
    // The number of digits is left open because file_name() can exceed six.
    if (name.size() <= prefix.size() + suffix.size() || name.rfind(prefix, 0) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    for (size_t i = prefix.size(); i < name.size() - suffix.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

std::vector<std::string> PngSequenceWriter::frames_in(const std::string& directory) {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(directory, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (is_frame_name(name)) names.push_back(name);
    }
    return names;
}

// Pads to six digits but never cuts: 7 gives frame-000007.png, 1000000 gives frame-1000000.png.
// The longest 64-bit number has 20 digits, which makes 31 bytes with the final zero.
std::string PngSequenceWriter::file_name(uint64_t number) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(number));
    return name;
}

void PngSequenceWriter::write(const pc::Frame& frame, uint64_t number) {
    write_indexed_png(directory_ + "/" + file_name(number), frame, encoded_);
}

}  // namespace host
