// The built-in files as the build embedded them (embedded_blobs.cpp, made by
// tools/embed_blobs). The door loads them into conventional memory behind the
// program's near group, as DOS loads the far segments of the image.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/hw.h"

namespace door {

struct BlobBytes {
    const uint8_t* data;
    size_t size;
};

constexpr int kBlobCount = 6;
BlobBytes embedded_blob(hw::blob b);

}  // namespace door
