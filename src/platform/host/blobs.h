// The built-in files as the build embedded them (embedded_blobs.cpp, made by
// tools/embed_blobs). The door loads them into conventional memory behind the
// program's near group, as DOS loads the far segments of the image. A set of
// other files (retrace --assets) may take their place: the program still
// reads no files, it gets other built-in blobs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/hw.h"

namespace door {

struct BlobBytes {
    const uint8_t* data;
    size_t size;
};

constexpr int kBlobCount = 8;
BlobBytes embedded_blob(hw::blob b);

using BlobSet = std::array<std::vector<uint8_t>, kBlobCount>;
// The blobs every program image loaded from now on gets: `set`'s (which must
// outlive those images), or the embedded ones again for nullptr.
void use_blob_set(const BlobSet* set);
// What a program image loads for `b`.
BlobBytes program_blob(hw::blob b);

}  // namespace door
