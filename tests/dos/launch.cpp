// LAUNCH.COM: runs RETRACE.EXE with a command tail that a DOS shell would not
// pass on as typed, and ends with its return code.
//
// The child's tail is this program's own tail minus its first byte (the
// separator), with every "~" turned into a tab: "LAUNCH ~/ni" gives RETRACE
// the tail TAB "/ni".  Standard output is inherited, so a redirection of
// LAUNCH reaches RETRACE.
#include <stdint.h>

namespace {

struct exec_parameters {
    uint16_t environment;  // 0: a copy of ours
    uint16_t tail_offset, tail_segment;
    uint16_t fcb1_offset, fcb1_segment;
    uint16_t fcb2_offset, fcb2_segment;
};

constexpr uint8_t kDosInterrupt = 0x21;
constexpr uint8_t kDosResizeBlock = 0x4A;
constexpr uint16_t kDosExecute = 0x4B00;
constexpr uint8_t kDosReturnCode = 0x4D;
constexpr uint16_t kOwnParagraphs = 0x1000;  // the .COM's 64 KB segment
constexpr uint8_t kTailLength = 0x80;
constexpr uint8_t kTailText = 0x81;
constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kLaunchFailed = 0xFF;

const char program[] = "RETRACE.EXE";
uint8_t tail[128];
uint8_t empty_fcb[16];
exec_parameters parameters;

uint16_t segment() {
    uint16_t ds;
    asm("movw %%ds, %0" : "=r"(ds));
    return ds;
}

// DS is the PSP in a .COM.
uint8_t psp_byte(uint16_t offset) { return *reinterpret_cast<volatile uint8_t*>(uint32_t(offset)); }

}  // namespace

extern "C" uint8_t com_main() {
    hw::regs r{};
    r.ax = uint16_t(kDosResizeBlock << 8);
    r.bx = kOwnParagraphs;
    r.ds = r.es = segment();
    retrace_interrupt(kDosInterrupt, &r);

    const uint8_t own_length = psp_byte(kTailLength);
    uint8_t n = 0;
    for (uint8_t k = 1; k < own_length; ++k) {
        const uint8_t c = psp_byte(uint16_t(kTailText + k));
        tail[1 + n++] = c == '~' ? '\t' : c;
    }
    tail[0] = n;
    tail[1 + n] = kCarriageReturn;

    parameters = {0,         uint16_t(uint32_t(tail)),      segment(), uint16_t(uint32_t(empty_fcb)),
                  segment(), uint16_t(uint32_t(empty_fcb)), segment()};
    r = hw::regs{};
    r.ax = kDosExecute;
    r.dx = uint16_t(uint32_t(program));
    r.bx = uint16_t(uint32_t(&parameters));
    r.ds = r.es = segment();
    retrace_interrupt(kDosInterrupt, &r);
    if (r.carry) return kLaunchFailed;

    r = hw::regs{};
    r.ax = uint16_t(kDosReturnCode << 8);
    r.ds = r.es = segment();
    retrace_interrupt(kDosInterrupt, &r);
    return uint8_t(r.ax);
}
