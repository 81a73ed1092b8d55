// The host door's loader: the program's image laid out in emulated memory.
#include "platform/host/image.h"

#include <cstring>

namespace door {

namespace {
constexpr uint16_t kNearGroupParagraphs = 0x1000;  // 64 KB of code and data first
constexpr uint16_t paragraphs_for(size_t bytes) { return uint16_t((bytes + 15) / 16); }
const BlobSet* g_blob_set = nullptr;
}  // namespace

void use_blob_set(const BlobSet* set) { g_blob_set = set; }

BlobBytes program_blob(hw::blob b) {
    if (!g_blob_set) return embedded_blob(b);
    const std::vector<uint8_t>& bytes = (*g_blob_set)[size_t(b)];
    return {bytes.data(), bytes.size()};
}

Image::Image(pc::Machine& m) : m_(m) {
    uint16_t segment = kProgramCodeSegment + kNearGroupParagraphs;
    for (int b = 0; b < kBlobCount; ++b) {
        const BlobBytes bytes = program_blob(hw::blob(b));
        load(b, bytes.data, bytes.size, segment);
        segment = uint16_t(segment + paragraphs_for(bytes.size));
    }
    end_segment_ = segment;
}

void Image::load(int b, const uint8_t* bytes, size_t size, uint16_t segment) {
    std::memcpy(m_.memory() + pc::Machine::linear(segment, 0), bytes, size);
    blobs_[b] = {segment, uint16_t(size)};
}

void Image::replace_blob(hw::blob b, const std::vector<uint8_t>& bytes) {
    if (bytes.size() > 0xFFFF) throw pc::MachineFault("a built-in file larger than one segment");
    // The replacement gets a fresh segment above the image, so it may be
    // larger than the original.
    load(int(b), bytes.data(), bytes.size(), end_segment_);
    end_segment_ = uint16_t(end_segment_ + paragraphs_for(bytes.size()));
}

hw::far_ptr Image::near_address(const void* object, uint16_t size) {
    for (const NearObject& n : near_objects_)
        if (n.object == object && n.size == size) return {n.offset, kProgramCodeSegment};
    if (size_t(next_near_offset_) + size > 0x10000)
        throw pc::MachineFault("the program's near objects outgrow its segment");
    near_objects_.push_back({object, size, next_near_offset_});
    next_near_offset_ = uint16_t(next_near_offset_ + size);
    refresh_near_objects();
    return {near_objects_.back().offset, kProgramCodeSegment};
}

void Image::refresh_near_objects() {
    for (const NearObject& n : near_objects_)
        std::memcpy(m_.memory() + pc::Machine::linear(kProgramCodeSegment, n.offset), n.object, n.size);
}

hw::far_ptr Image::handler_address(hw::handler h) {
    const auto it = handlers_.find(h);
    if (it != handlers_.end()) return it->second;
    const pc::FarPtr p = m_.install_handler(kProgramCodeSegment, [h](pc::Registers&) { h(); });
    return handlers_[h] = hw::far_ptr{p.offset, p.segment};
}

}  // namespace door
