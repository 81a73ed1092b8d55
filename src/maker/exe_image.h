// RETRACE.EXE with the blobs of an asset set, made from the build's own
// image (dos_image.h) without a compiler: the blobs take the place of the
// built-in ones, the MZ header and the blob layout record are rewritten to
// match, every other byte is the built program's. Used by retrace
// --write-exe and by the page's maker.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "checker/asset_set.h"
#include "maker/dos_image.h"

namespace maker {

// Conventional memory a 386 with 640 KB has free for a program: DOS loaded
// low (with no extended memory there is no high memory area to load it
// into), its buffers and the resident part of COMMAND.COM take about 64 KB.
constexpr uint32_t kFreeConventionalBytes = 576 * 1024;
constexpr uint32_t kPspBytes = 256;
// A blob is addressed as segment:offset with a 16-bit offset.
constexpr uint32_t kLargestBlob = 0xFFFF;

// What is too large for the program, with how much ("" when the blobs fit):
// a blob past its segment, or an image (PSP, blobs, near group up to its
// stack top) past the free memory.
std::string exe_misfit(const checker::Blobs& blobs, const DosImage& image,
                       uint32_t free_bytes = kFreeConventionalBytes);

// The file, for blobs that fit.
std::vector<uint8_t> exe_bytes(const checker::Blobs& blobs, const DosImage& image);

// Room for blobs (with their padding to paragraphs) in the memory of
// `free_bytes`, once the PSP and the near group have theirs.
uint32_t blob_room(const DosImage& image, uint32_t free_bytes = kFreeConventionalBytes);

}  // namespace maker
