// Entry: refuse a machine without a VGA, give back the memory we do not
// occupy, then decide from the command tail alone whether to run the intro.
#include "intro.h"

#include "../../platform/hw.h"
#include "dos_services.h"

extern "C" const char retrace_machine_message[] = "retrace needs a 386 and a VGA\r\n$";

namespace {

// "Intro skipped", line feed, carriage return, and DOS's terminator.
const char skip_message[] = "Intro skipped\n\r$";

// Read display combination (INT 10h AX = 1A00h): a BIOS that knows the
// function answers AL = 1Ah, with the active display's code in BL. Only a
// VGA BIOS has it (an EGA, CGA or monochrome BIOS leaves AL as it was);
// 07h and 08h are a VGA with a monochrome or a colour analog display.
constexpr uint16_t kReadDisplayCombination = 0x1A00;
constexpr uint8_t kDisplayCombinationKnown = 0x1A;
constexpr uint8_t kVgaMonochromeDisplay = 0x07;
constexpr uint8_t kVgaColourDisplay = 0x08;

constexpr uint16_t kTailText = 0x81;
constexpr uint8_t kCarriageReturn = 0x0D;

void release_unused_memory() {
    hw::regs r{};
    r.set_ah(kDosResizeBlock);
    r.es = hw::psp_segment();
    r.bx = hw::image_paragraphs();
    hw::interrupt(kDosInterrupt, r);  // the result is of no consequence
}

// Reads exactly the four tail bytes 81h-84h, in order, stopping at the first
// that lets the intro run.
bool tail_asks_to_skip() {
    const hw::far_ptr psp{0, hw::psp_segment()};
    if (hw::far_read8(psp, kTailText) == kCarriageReturn) return false;
    if (hw::far_read8(psp, kTailText + 1) != '/') return false;
    const uint8_t n = hw::far_read8(psp, kTailText + 2);
    if (n != 'n' && n != 'N') return false;
    const uint8_t i = hw::far_read8(psp, kTailText + 3);
    return i == 'i' || i == 'I';
}

// A '$'-terminated line through DOS, then the exit with `code`.
[[noreturn]] void say_and_terminate(const char* text, uint16_t size, uint8_t code) {
    hw::regs r{};
    const hw::far_ptr message = hw::near_address(text, size);
    r.set_ah(kDosPrintString);
    r.ds = message.segment;
    r.dx = message.offset;
    hw::interrupt(kDosInterrupt, r);
    terminate(code);
}

[[noreturn]] void skip_intro() { say_and_terminate(skip_message, sizeof skip_message, 0); }

bool vga_present() {
    hw::regs r{};
    r.ax = kReadDisplayCombination;
    hw::interrupt(kBiosVideoInterrupt, r);
    const uint8_t display = uint8_t(r.bx);
    return uint8_t(r.ax) == kDisplayCombinationKnown &&
           (display == kVgaMonochromeDisplay || display == kVgaColourDisplay);
}

// The one line, with the exit code that says the machine cannot run us;
// nothing else is touched. The start-up code prints the same on a CPU
// older than the 386.
[[noreturn]] void refuse_machine() {
    say_and_terminate(retrace_machine_message, sizeof retrace_machine_message, kWrongMachineExitCode);
}

}  // namespace

void set_video_mode(uint8_t mode) {
    hw::regs r{};
    r.ax = mode;  // AH = 00h: set video mode
    hw::interrupt(kBiosVideoInterrupt, r);
}

void terminate(uint8_t return_code) {
    hw::regs r{};
    r.set_ah(kDosTerminate);
    r.set_al(return_code);
    hw::interrupt(kDosInterrupt, r);
    for (;;) {
    }
}

void program_entry() {
    if (!vga_present()) refuse_machine();
    release_unused_memory();
    if (tail_asks_to_skip()) skip_intro();
    run_intro();
}
