// Pass counting for RETRDIAG.EXE.
//
// A pass of the frame loop begins where wait_retrace sees Input Status 1 bit 3
// go from 0 to 1, and ends with the read of the keyboard port 60h; the read
// that finds the space bar's make code ends the counting, so the shutdown
// (the card's silencing, the last retrace wait) is no pass.  The time
// of each retrace start is taken from the PIT: channel 0 runs in mode 2 (rate
// generator) with the BIOS divisor 65536, so the IRQ 0 rate is unchanged and
// the counter falls by one per 1/1,193,182 s; with the BIOS tick count at
// 0040:006Ch it gives a clock without gaps.  Between two retrace starts the
// loop made one pass; the time between them, in frame periods, is how many
// retraces the pass took.  The link wraps each per-frame operation (ld
// --wrap) so that its time is summed as well.  At DOS function 4Ch the counts
// are printed: for each operation its average time per call in PIT counts
// (0.838 us each).  Only the reads of Input Status 1 and port 60h come here
// (diag::watched): the card's status reads cost what they cost in the product.
// The report ends with the program's figures the build lists
// (diag::kProgramFigures).
#include "diag.h"

namespace {

constexpr uint16_t kPitChannel0 = 0x40;
constexpr uint16_t kPitControl = 0x43;
constexpr uint8_t kLatchChannel0 = 0x00;
constexpr uint8_t kChannel0Mode2 = 0x34;  // channel 0, low then high byte, mode 2, binary
constexpr uint8_t kChannel0Mode3 = 0x36;  // the BIOS's square wave
constexpr uint16_t kPicCommand = 0x20;
constexpr uint8_t kReadIrr = 0x0A;  // OCW3: next read of 20h gives the IRR
constexpr uint8_t kIrq0 = 0x01;
constexpr uint8_t kVerticalRetrace = 0x08;
constexpr uint8_t kSpaceMakeCode = 0x39;
constexpr uint8_t kDosInterrupt = 0x21;
constexpr uint8_t kDosTerminate = 0x4C;
constexpr uint8_t kDosPrintString = 0x09;
constexpr hw::far_ptr kBiosTickCount{0x6C, 0x40};
// One frame of 449 lines of 800 dots at 25.175 MHz, in PIT counts:
// 1,193,182 x 359,200 / 25,175,000.
constexpr uint32_t kFramePeriod = 17025;

bool clock_running;
bool previous_in_retrace = true;
bool counting;
bool finished;  // the space bar was read: nothing more is counted
bool have_edge;
uint32_t last_edge;
uint32_t passes;
uint32_t retraces;
uint32_t slow_passes;
uint32_t longest_pass;  // in retraces
uint32_t busy_total;    // PIT counts from retrace start to the exit test
uint32_t busy_longest;
uint32_t busy_longest_pass;  // which pass, counted from 1
uint32_t busy_samples;

void start_clock() {
    hw::out8(kPitControl, kChannel0Mode2);
    hw::out8(kPitChannel0, 0);
    hw::out8(kPitChannel0, 0);
    clock_running = true;
}

uint32_t now() {
    uint32_t flags;
    asm volatile("pushfl\n\tpopl %0\n\tcli" : "=r"(flags));
    hw::out8(kPitControl, kLatchChannel0);
    const uint8_t low = hw::in8(kPitChannel0);
    const uint8_t high = hw::in8(kPitChannel0);
    uint32_t ticks = hw::far_read16(kBiosTickCount, 0);
    hw::out8(kPicCommand, kReadIrr);
    const bool tick_pending = hw::in8(kPicCommand) & kIrq0;
    // A count of 0 is the reload value 65,536: no time elapsed since the wrap.
    const uint32_t elapsed = (0x10000u - (uint32_t(low) | uint32_t(high) << 8)) & 0xFFFFu;
    // The counter has wrapped but the BIOS has not counted the tick yet.
    if (tick_pending && elapsed < 0x8000u) ++ticks;
    asm volatile("pushl %0\n\tpopfl" : : "r"(flags) : "cc");
    return (ticks << 16) + elapsed;
}

void retrace_started() {
    if (finished) return;
    const uint32_t t = now();
    if (counting && have_edge) {
        const uint32_t frames = (t - last_edge + kFramePeriod / 2) / kFramePeriod;
        ++passes;
        retraces += frames;
        if (frames > 1) ++slow_passes;
        if (frames > longest_pass) longest_pass = frames;
    }
    last_edge = t;
    have_edge = true;
}

void pass_ended(uint8_t key) {
    if (finished) return;
    if (key == kSpaceMakeCode) finished = true;
    counting = true;
    const uint32_t busy = now() - last_edge;
    busy_total += busy;
    ++busy_samples;
    if (busy > busy_longest) {
        busy_longest = busy;
        busy_longest_pass = busy_samples;
    }
}

char report[192];
uint8_t report_length;

void print(const char* text_with_dollar);

void put(const char* s) {
    while (*s) report[report_length++] = *s++;
}

void put_number(uint32_t v) {
    char digits[10];
    uint8_t n = 0;
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    while (n) report[report_length++] = digits[--n];
}

// v / 10 with one decimal.
void put_tenths(uint32_t v) {
    put_number(v / 10);
    report[report_length++] = '.';
    report[report_length++] = char('0' + v % 10);
}

void print_report() {
    // One busy figure is the time from a retrace start to the exit test, in
    // hundredths of a frame.
    const uint32_t busy_average = busy_samples ? busy_total / busy_samples * 100 / kFramePeriod : 0;
    put("passes ");
    put_number(passes);
    put(" retraces ");
    put_number(retraces);
    put(" slow-passes ");
    put_number(slow_passes);
    put(" longest ");
    put_number(longest_pass);
    put(" busy-average% ");
    put_number(busy_average);
    put(" busy-longest% ");
    put_tenths(busy_longest * 1000 / kFramePeriod);
    put(" longest-at-pass ");
    put_number(busy_longest_pass);
    for (uint8_t k = 0; k < diag::kProgramFigureCount; ++k) {
        put(" ");
        put(diag::kProgramFigures[k].name);
        put(" ");
        put_number(*diag::kProgramFigures[k].value);
    }
    put("\r\n$");
    print(report);
}

void print(const char* text_with_dollar) {
    hw::regs r{};
    uint16_t length = 1;  // the '$' included
    while (text_with_dollar[length - 1] != '$') ++length;
    const hw::far_ptr text = hw::near_address(text_with_dollar, length);
    r.set_ah(kDosPrintString);
    r.dx = text.offset;
    r.ds = text.segment;
    r.es = text.segment;
    hw::interrupt(kDosInterrupt, r);
}

// ---------------------------------------------------------------- operations
struct operation_time {
    const char* name;
    uint32_t total;
    uint32_t calls;
    uint32_t longest;  // the longest single call
};

operation_time Operations[] = {
    {"fade_scroller_colours", 0, 0, 0}, {"cycle_colours", 0, 0, 0},
    {"step_raster_line", 0, 0, 0},      {"draw_upper_dots", 0, 0, 0},
    {"step_text_writer", 0, 0, 0},      {"draw_lower_dots", 0, 0, 0},
    {"step_scroller", 0, 0, 0},         {"move_dots", 0, 0, 0},
    {"step_bounce", 0, 0, 0},           {"music_poll", 0, 0, 0},
};

[[maybe_unused]] void timed(uint8_t k, void (*operation)()) {
    const uint32_t start = now();
    operation();
    if (finished) return;  // the shutdown's calls are not the loop's
    const uint32_t time = now() - start;
    Operations[k].total += time;
    ++Operations[k].calls;
    if (time > Operations[k].longest) Operations[k].longest = time;
}

[[maybe_unused]] void print_operations() {
    for (const operation_time& o : Operations) {
        report_length = 0;
        put(o.name);
        put(" ");
        put_number(o.calls ? o.total / o.calls : 0);
        put(" ");
        put(o.name);
        put("-longest ");
        put_number(o.longest);
        put("\r\n$");
        print(report);
    }
}

}  // namespace

#ifdef RETRACE_DIAG_OPERATIONS
#define RETRACE_TIMED(k, symbol)       \
    extern "C" void __real_##symbol(); \
    extern "C" void __wrap_##symbol() { timed(k, __real_##symbol); }
#else
// Without the wrapped link (a whole-program build inlines the operations)
// only the pass counts are kept.
#define RETRACE_TIMED(k, symbol)
#endif

RETRACE_TIMED(0, fade_scroller_colours)
RETRACE_TIMED(1, cycle_colours)
RETRACE_TIMED(2, step_raster_line)
RETRACE_TIMED(3, draw_upper_dots)
RETRACE_TIMED(4, step_text_writer)
RETRACE_TIMED(5, draw_lower_dots)
RETRACE_TIMED(6, step_scroller)
RETRACE_TIMED(7, move_dots)
RETRACE_TIMED(8, step_bounce)
RETRACE_TIMED(9, music_poll)

namespace diag {

void port_read(uint16_t port, uint8_t value) {
    if (port == kInputStatus1) {
        if (!clock_running) start_clock();
        const bool in_retrace = value & kVerticalRetrace;
        if (in_retrace && !previous_in_retrace) retrace_started();
        previous_in_retrace = in_retrace;
    } else if (port == kKeyboardData && have_edge) {
        pass_ended(value);
    }
}

void before_interrupt(uint8_t vector, const hw::regs& r) {
    if (vector != kDosInterrupt || r.ah() != kDosTerminate || !clock_running) return;
    hw::out8(kPitControl, kChannel0Mode3);
    hw::out8(kPitChannel0, 0);
    hw::out8(kPitChannel0, 0);
    clock_running = false;
    if (counting) {
        print_report();
#ifdef RETRACE_DIAG_OPERATIONS
        print_operations();
#endif
    }
}

}  // namespace diag
