#include "maker/exe_image.h"

namespace maker {

namespace {

constexpr uint32_t kParagraph = 16;
constexpr uint32_t kPage = 512;
// MZ header fields that follow the blobs' size (16-bit words).
constexpr size_t kLastPageBytes = 2;  // e_cblp
constexpr size_t kPages = 4;          // e_cp
constexpr size_t kStackSegment = 14;  // e_ss, relative to the load segment
constexpr size_t kCodeSegment = 22;   // e_cs, relative to the load segment

std::string file_name(int blob) {
    for (const checker::AssetFile& f : checker::asset_files())
        if (int(f.blob) == blob) return f.name;
    return "blob " + std::to_string(blob);
}

uint32_t padded(size_t bytes) { return uint32_t((bytes + kParagraph - 1) / kParagraph * kParagraph); }

uint32_t blobs_bytes(const checker::Blobs& blobs) {
    uint32_t total = 0;
    for (const std::vector<uint8_t>& b : blobs) total += padded(b.size());
    return total;
}

void put16(std::vector<uint8_t>& f, size_t at, uint32_t v) {
    f[at] = uint8_t(v);
    f[at + 1] = uint8_t(v >> 8);
}

void put32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) f[at + size_t(k)] = uint8_t(v >> (8 * k));
}

std::string bytes(uint64_t n) {
    std::string s = std::to_string(n);
    for (int at = int(s.size()) - 3; at > 0; at -= 3) s.insert(size_t(at), ",");
    return s + " bytes";
}

}  // namespace

uint32_t blob_room(const DosImage& image, uint32_t free_bytes) {
    const uint32_t taken = kPspBytes + padded(image.stack_top);
    return free_bytes > taken ? free_bytes - taken : 0;
}

std::string exe_misfit(const checker::Blobs& blobs, const DosImage& image, uint32_t free_bytes) {
    std::string problem;
    for (int b = 0; b < checker::kBlobCount; ++b)
        if (blobs[size_t(b)].size() > kLargestBlob)
            problem += std::string(problem.empty() ? "" : "; ") + file_name(b) + " is " +
                       bytes(blobs[size_t(b)].size()) + ", " + bytes(blobs[size_t(b)].size() - kLargestBlob) +
                       " more than its segment holds (" + bytes(kLargestBlob) + ")";
    const uint32_t need = blobs_bytes(blobs), room = blob_room(image, free_bytes);
    if (need > room)
        problem += std::string(problem.empty() ? "" : "; ") + "the assets take " + bytes(need) +
                   " of memory with their padding, " + bytes(need - room) + " more than the " + bytes(room) +
                   " a 386 with 640 KB leaves them (" + bytes(free_bytes) + " free for the program, less " +
                   bytes(kPspBytes + padded(image.stack_top)) + " for its PSP, code, data and stack)";
    return problem;
}

std::vector<uint8_t> exe_bytes(const checker::Blobs& blobs, const DosImage& image) {
    std::vector<uint8_t> f(image.header, image.header + image.header_size);
    std::vector<uint32_t> starts, ends;
    for (const std::vector<uint8_t>& b : blobs) {
        starts.push_back(uint32_t(f.size() - image.header_size));
        f.insert(f.end(), b.begin(), b.end());
        ends.push_back(uint32_t(f.size() - image.header_size));
        f.resize(image.header_size + padded(f.size() - image.header_size), 0);
    }
    const uint32_t blobs_end = uint32_t(f.size() - image.header_size);
    const size_t near = f.size();
    f.insert(f.end(), image.near_group, image.near_group + image.near_group_size);
    // The header: file size, and the near group's segment for CS and SS.
    const uint32_t near_paragraph = blobs_end / kParagraph;
    put16(f, kLastPageBytes, uint32_t(f.size() % kPage));
    put16(f, kPages, uint32_t((f.size() + kPage - 1) / kPage));
    put16(f, kStackSegment, near_paragraph);
    put16(f, kCodeSegment, near_paragraph);
    // The blob layout record.
    const size_t record = near + image.layout_offset;
    put32(f, record, near_paragraph);
    put32(f, record + 4, kPspBytes / kParagraph + near_paragraph + image.stack_top / kParagraph);
    for (size_t b = 0; b < starts.size(); ++b) {
        put32(f, record + 8 + 8 * b, starts[b]);
        put32(f, record + 12 + 8 * b, ends[b]);
    }
    return f;
}

}  // namespace maker
