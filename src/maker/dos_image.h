// RETRACE.EXE as the build linked it, for writing it again with other blobs
// (retrace --write-exe). The build writes it from the linker's map
// (tools/dos_layout): the file is the 32-byte MZ header, the blobs (each
// from a paragraph, in hw::blob order, the last one padded to a paragraph),
// then the near group, whose bytes do not depend on the blobs but for one
// record, the blob layout the program reads at run time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace maker {

struct DosImage {
    const uint8_t* header;
    size_t header_size;
    const uint8_t* near_group;  // code and data as they are in the file
    size_t near_group_size;
    // The blob layout record's offset in the near group: 32-bit words,
    // the near group's paragraph (from the load segment), the image's
    // paragraphs (PSP to stack top), then each blob's start and end offsets
    // from the load segment.
    uint32_t layout_offset;
    // The near group in memory, up to the top of the stack (bss and stack
    // follow the file's bytes).
    uint32_t stack_top;
};

// nullptr when this retrace was built without the DOS program.
const DosImage* dos_image();

}  // namespace maker
