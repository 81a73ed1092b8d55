// The program's image in the emulated PC's memory, as the host door lays it
// out: the program's code segment (its interrupt handlers, and copies of the
// near objects it hands to DOS by address), then its built-in files, each in
// a segment of its own.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "pc/machine.h"
#include "platform/host/blobs.h"
#include "platform/hw.h"

namespace door {

constexpr uint16_t kProgramCodeSegment = 0x1010;  // behind the PSP
// Near objects handed to DOS appear from kProgramCodeSegment:kNearObjectOffset
// on, apart from the handlers at the start of the segment.
constexpr uint16_t kNearObjectOffset = 0x8000;

class Image {
public:
    // Loads the built-in files into `m`.
    explicit Image(pc::Machine& m);

    pc::Machine& machine() { return m_; }

    hw::far_ptr blob_address(hw::blob b) const { return {0, blobs_[int(b)].segment}; }
    uint16_t blob_size(hw::blob b) const { return blobs_[int(b)].size; }
    // Gives a built-in file other bytes (test fixtures), as if the image had
    // been built with them.
    void replace_blob(hw::blob b, const std::vector<uint8_t>& bytes);
    // Paragraphs from the PSP to the end of the loaded image.
    uint16_t paragraphs() const { return uint16_t(end_segment_ - pc::kPspSegment); }

    // The emulated address of `size` bytes of the program's near memory. The
    // program's near memory is native, so the door keeps a copy in emulated
    // memory and brings it up to date before each INT (see refresh).
    hw::far_ptr near_address(const void* object, uint16_t size);
    // Copies every near object handed out into emulated memory again: what
    // a DOS call reads there is what the program holds now.
    void refresh_near_objects();

    // One emulated address per handler, installed on first use.
    hw::far_ptr handler_address(hw::handler h);

private:
    struct Blob {
        uint16_t segment = 0;
        uint16_t size = 0;
    };
    struct NearObject {
        const void* object;
        uint16_t size;
        uint16_t offset;
    };
    void load(int b, const uint8_t* bytes, size_t size, uint16_t segment);

    pc::Machine& m_;
    Blob blobs_[kBlobCount];
    uint16_t end_segment_ = 0;
    std::vector<NearObject> near_objects_;
    uint16_t next_near_offset_ = kNearObjectOffset;
    std::map<hw::handler, hw::far_ptr> handlers_;
};

}  // namespace door
