// The door on real hardware: a real-mode 386 under DOS.  The small
// operations are inline in door_inline.h (force-included into every DOS
// compile); here are the ones that need the linker's symbols or the
// assembler's stubs.
#include "door_inline.h"

// Symbols of the linker script and the assembler files.
extern "C" {
extern const char __near_paragraph[];
extern const char __image_paragraphs[];
extern const char __blob0_start[], __blob0_end[], __blob1_start[], __blob1_end[];
extern const char __blob2_start[], __blob2_end[], __blob3_start[], __blob3_end[];
extern const char __blob4_start[], __blob4_end[], __blob5_start[], __blob5_end[];
extern const char __blob6_start[], __blob6_end[], __blob7_start[], __blob7_end[];
extern const uint16_t retrace_stub_offsets[];
extern hw::handler retrace_handler_slots[];
}

// interrupt.S reads and writes hw::regs at these offsets.
static_assert(__builtin_offsetof(hw::regs, ax) == 0 && __builtin_offsetof(hw::regs, bx) == 2 &&
                  __builtin_offsetof(hw::regs, cx) == 4 && __builtin_offsetof(hw::regs, dx) == 6 &&
                  __builtin_offsetof(hw::regs, si) == 8 && __builtin_offsetof(hw::regs, di) == 10 &&
                  __builtin_offsetof(hw::regs, ds) == 12 && __builtin_offsetof(hw::regs, es) == 14 &&
                  __builtin_offsetof(hw::regs, carry) == 16 && sizeof(bool) == 1,
              "hw::regs no longer matches interrupt.S");

namespace hw {

void interrupt(uint8_t vector, regs& r) {
#ifdef RETRACE_DIAG
    diag::before_interrupt(vector, r);
#endif
    retrace_interrupt(vector, &r);
}

// ---------------------------------------------------------------- the image's layout
// Where the blobs lie, as the linker placed them: offsets from the load
// segment.  The record is written once by the linker and read at run time
// (it is not const, so the compiler cannot fold the link-time values into
// the code): `retrace --write-exe` puts other blobs into a copy of this
// image and rewrites just this record and the MZ header.  Its layout is
// read by the host (src/maker/dos_image.h): 32-bit little-endian words.
namespace {

struct blob_extent {
    const char* start;
    const char* end;
};

}  // namespace

extern "C" struct {
    const char* near_paragraph;    // paragraphs from the load segment to the near group
    const char* image_paragraphs;  // PSP, blobs and near group up to the stack top
    blob_extent blobs[8];
} retrace_blob_layout = {
    __near_paragraph,
    __image_paragraphs,
    {{__blob0_start, __blob0_end},
     {__blob1_start, __blob1_end},
     {__blob2_start, __blob2_end},
     {__blob3_start, __blob3_end},
     {__blob4_start, __blob4_end},
     {__blob5_start, __blob5_end},
     {__blob6_start, __blob6_end},
     {__blob7_start, __blob7_end}},
};

uint16_t image_paragraphs() { return uint16_t(uint32_t(retrace_blob_layout.image_paragraphs)); }

// ---------------------------------------------------------------- handlers
// A handler is reached through one of the assembler stubs (handlers.S); each
// stub calls the function held in its slot.  The same function always gets
// the same stub.
far_ptr handler_address(handler h) {
    constexpr uint8_t kStubs = 4;
    uint8_t k = 0;
    while (k < kStubs && retrace_handler_slots[k] != nullptr && retrace_handler_slots[k] != h) ++k;
    if (k == kStubs) {
        // More handlers than stubs is a fault of this build: stop here rather
        // than point a vector at a stub that calls someone else.
        for (;;) asm volatile("cli\n\thlt");
    }
    retrace_handler_slots[k] = h;
    return far_ptr{retrace_stub_offsets[k], dos::current_cs()};
}

// ---------------------------------------------------------------- built-in blobs
// Each blob starts on a paragraph of the load image, which begins one PSP
// after the PSP; the near group sits `near_paragraph` paragraphs into it.
far_ptr blob_address(blob b) {
    const uint16_t load_segment = uint16_t(dos::current_cs() - uint16_t(uint32_t(retrace_blob_layout.near_paragraph)));
    const uint32_t start = uint32_t(retrace_blob_layout.blobs[uint8_t(b)].start);
    return far_ptr{0, uint16_t(load_segment + (start >> 4))};
}

uint16_t blob_size(blob b) {
    const blob_extent& e = retrace_blob_layout.blobs[uint8_t(b)];
    return uint16_t(uint32_t(e.end) - uint32_t(e.start));
}

}  // namespace hw
