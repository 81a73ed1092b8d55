// The dot field. The whole field moves one step in a common direction; a dot
// takes part in a step only when its countdown ends at 0, which gives each
// speed its own cadence. Drawing tests the byte under the dot through Read
// Map Select, so the dots stay behind whatever the other effects drew.
#include "dots.h"

#include "../../platform/hw.h"
#include "../display/palette.h"
#include "../display/vga_ports.h"
#include "bounce.h"

// Even dots start at 5i, odd ones at 375 - 5i, so the two halves cross.
uint16_t dot_x[kDotCount] = {
    0,   370, 10,  360, 20,  350, 30,  340, 40,  330, 50,  320, 60,  310, 70,  300, 80,  290, 90,  280,
    100, 270, 110, 260, 120, 250, 130, 240, 140, 230, 150, 220, 160, 210, 170, 200, 180, 190, 190, 180,
    200, 170, 210, 160, 220, 150, 230, 140, 240, 130, 250, 120, 260, 110, 270, 100, 280, 90,  290,
};

uint16_t dot_y[kDotCount] = {
    215, 235, 255, 30,  40,  50,  60,  70,  80,  90,  100, 110, 120, 130, 140, 150, 160, 170, 180, 190,
    200, 210, 220, 230, 240, 250, 260, 270, 280, 290, 300, 310, 320, 330, 340, 350, 358, 340, 245, 225,
    25,  35,  45,  55,  65,  75,  85,  95,  105, 115, 125, 135, 145, 155, 165, 175, 185, 195, 205,
};

// (i mod 10) + 1.
const uint16_t dot_speed[kDotCount] = {
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10,
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9,
};

uint16_t dot_countdown[kDotCount];
uint16_t dot_previous_x[kDotCount];
uint16_t dot_row_offset[kDotCount];

uint16_t dot_direction = 1;
uint16_t dot_step_count = 1;
uint16_t dot_pattern_index = 1;

// The asset set's (load_colour_tables copies them in at start-up).
uint8_t DotColours[kDotColourCount * 3];

namespace {

// A long run right, a turn down, a long run left and a turn down again. One
// more rightward entry than leftward ones makes the field drift right.
struct PatternRun {
    uint16_t count;
    uint16_t code;
};
constexpr PatternRun kPatternRuns[] = {
    {154, kDotsRight},  {2, kDotsDownRight}, {2, kDotsDown},      {2, kDotsDownLeft}, {154, kDotsLeft},
    {2, kDotsDownLeft}, {2, kDotsDown},      {2, kDotsDownRight}, {1, kDotsRight},
};

constexpr DotPatternTable build_dot_pattern() {
    DotPatternTable table{};
    uint16_t at = 0;
    for (const PatternRun& run : kPatternRuns) {
        for (uint16_t n = 0; n < run.count; ++n) table.codes[at++] = run.code;
    }
    return table;
}

constexpr uint16_t pattern_runs_length() {
    uint16_t total = 0;
    for (const PatternRun& run : kPatternRuns) total = uint16_t(total + run.count);
    return total;
}
static_assert(pattern_runs_length() == kDotPatternLength, "the runs must fill DotPattern exactly");

constexpr uint16_t kCountdownPasses = 3;  // subtractions per step
constexpr uint16_t kStepsPerDirection = 4;

constexpr uint16_t kRightmostX = 319;
constexpr uint16_t kTopY = 15;
// Both vertical shifters wrap within 15-359.
constexpr uint16_t kBottomY = 359;

// y up to this is the upper area; above it the lower area.
constexpr uint16_t kLastUpperY = 160;
// Lower area: y 161 is plane row 1.
constexpr uint16_t kLowerRowBias = 160;
// Upper area: the raster line is on row 268 + previous_bounce, and a dot
// lies y + 1 rows below it.
constexpr uint16_t kUpperRowBias = 269;

constexpr uint16_t kPixelsPerByteColumn = 4;
constexpr uint8_t kBackground = 0;

// Speeds 0-2 show colour 59, 3-4 colour 60, anything faster colour 61.
constexpr uint16_t kSlowSpeeds = 5;
constexpr uint8_t kSlowSpeedColour[kSlowSpeeds] = {
    kDotColourIndex, kDotColourIndex, kDotColourIndex, uint8_t(kDotColourIndex + 1), uint8_t(kDotColourIndex + 1),
};

uint8_t colour_of_speed(uint16_t speed) {
    return speed < kSlowSpeeds ? kSlowSpeedColour[speed] : uint8_t(kDotColourIndex + 2);
}

// Map Mask (Sequencer 02h) and Read Map Select (Graphics 04h) for each plane,
// as index and value for one OUT DX, AX.
constexpr uint16_t kMapMaskWord[kPixelsPerByteColumn] = {
    uint16_t(vga::kMapMask | 0x01 << 8),
    uint16_t(vga::kMapMask | 0x02 << 8),
    uint16_t(vga::kMapMask | 0x04 << 8),
    uint16_t(vga::kMapMask | 0x08 << 8),
};
constexpr uint16_t kReadMapWord[kPixelsPerByteColumn] = {
    uint16_t(vga::kReadMapSelect | 0 << 8),
    uint16_t(vga::kReadMapSelect | 1 << 8),
    uint16_t(vga::kReadMapSelect | 2 << 8),
    uint16_t(vga::kReadMapSelect | 3 << 8),
};

bool is_dot_colour(uint8_t b) { return b >= kDotColourIndex && b < kDotColourIndex + kDotColourCount; }

enum class dot_plot_mode : uint8_t { erase, draw };

// One pixel of the field at a byte address and plane: erases a dot colour
// there, or draws `colour` on a background byte. Inline in the draw loops.
[[gnu::always_inline]] inline void plot_dot(uint16_t address, uint16_t plane, dot_plot_mode mode, uint8_t colour) {
    // The plane for the write and the same plane for the read.
    hw::out16(vga::kSequencerIndex, kMapMaskWord[plane]);
    hw::out16(vga::kGraphicsIndex, kReadMapWord[plane]);
    const uint8_t b = hw::vram_read8(address);
    if (mode == dot_plot_mode::erase) {
        if (is_dot_colour(b)) hw::vram_write8(address, kBackground);
    } else if (b == kBackground) {
        hw::vram_write8(address, colour);
    }
}

// The byte address of a pixel. An x of 320 or more runs past byte column 79
// into the following rows.
uint16_t pixel_address(uint16_t offset, uint16_t x) { return uint16_t(offset + x / kPixelsPerByteColumn); }
uint16_t plane_of(uint16_t x) { return x % kPixelsPerByteColumn; }

// The lower area fills the planes' first 240 rows (the 400 lines less the
// 160 of the upper area); the upper area's rows lie above them. The text
// writer draws below this, in the lower area.
constexpr uint16_t kLowerAreaBytes = 240 * vga::kRowBytes;
bool in_upper_area(uint16_t address) { return address >= kLowerAreaBytes; }

// The row each dot is drawn on this frame: worked out by draw_upper_dots,
// kept by draw_lower_dots for the next frame's erase.
uint16_t next_row_offset[kDotCount];

// The plane row offset a dot is drawn on this frame: the lower area's rows
// from its y alone, the upper area's below the raster line.
uint16_t row_offset_of(uint16_t i) {
    const uint16_t row = dot_y[i] > kLastUpperY ? uint16_t(dot_y[i] - kLowerRowBias)
                                                : uint16_t(dot_y[i] + kUpperRowBias + previous_bounce);
    return uint16_t(row * vga::kRowBytes);
}

// One area's erase and draw: the pixels of the last places that lie in it,
// then those of the new places. The upper area comes first in a frame and
// works the new rows out; the lower area comes last and hands them on for
// the next frame's erase.
template <bool Upper>
void redraw_area() {
    for (uint16_t i = 0; i < kDotCount; ++i) {
        const uint16_t last = pixel_address(dot_row_offset[i], dot_previous_x[i]);
        if (in_upper_area(last) == Upper) plot_dot(last, plane_of(dot_previous_x[i]), dot_plot_mode::erase, 0);
    }
    for (uint16_t i = 0; i < kDotCount; ++i) {
        if (Upper) next_row_offset[i] = row_offset_of(i);
        if (!Upper) dot_row_offset[i] = next_row_offset[i];
        const uint16_t next = pixel_address(next_row_offset[i], dot_x[i]);
        if (in_upper_area(next) == Upper) {
            plot_dot(next, plane_of(dot_x[i]), dot_plot_mode::draw, colour_of_speed(dot_speed[i]));
        }
    }
}

// The four shifters' rule for one dot: one step of one coordinate, wrapping
// at the edges of the field.
uint16_t right_of(uint16_t x) { return x == kRightmostX ? 0 : uint16_t(x + 1); }
uint16_t left_of(uint16_t x) { return x == 0 ? kRightmostX : uint16_t(x - 1); }
uint16_t above(uint16_t y) { return y == kTopY ? kBottomY : uint16_t(y - 1); }
uint16_t below(uint16_t y) { return y == kBottomY ? kTopY : uint16_t(y + 1); }

// The countdown passes and the shifters of one step, dot by dot: a dot's
// countdown and its move depend on nothing but its own speed and place, so
// this is the same as all countdowns first and then each shifter over the
// field, with one loop instead of up to three. A count that cannot reach 0
// in the step's passes just falls by their number. Dx and Dy are -1, 0 or 1.
template <int Dx, int Dy>
void count_down_and_shift() {
    for (uint16_t i = 0; i < kDotCount; ++i) {
        uint16_t count = dot_countdown[i];
        if (count >= kCountdownPasses) {
            count = uint16_t(count - kCountdownPasses);
        } else {
            const uint16_t speed = dot_speed[i];
#pragma GCC unroll 3
            for (uint16_t pass = 0; pass < kCountdownPasses; ++pass) {
                if (count == 0) count = speed;
                --count;
            }
        }
        dot_countdown[i] = count;
        if (count != 0) continue;
        if (Dx > 0) dot_x[i] = right_of(dot_x[i]);
        if (Dx < 0) dot_x[i] = left_of(dot_x[i]);
        if (Dy < 0) dot_y[i] = above(dot_y[i]);
        if (Dy > 0) dot_y[i] = below(dot_y[i]);
    }
}

// The coordinates each direction code moves (see the codes in dots.h); an
// unknown code only counts down.
void count_down_and_shift(uint16_t direction) {
    switch (direction) {
    case kDotsRight: count_down_and_shift<1, 0>(); break;
    case kDotsLeft: count_down_and_shift<-1, 0>(); break;
    case kDotsUp: count_down_and_shift<0, -1>(); break;
    case kDotsDown: count_down_and_shift<0, 1>(); break;
    case kDotsUpRight: count_down_and_shift<1, -1>(); break;
    case kDotsUpLeft: count_down_and_shift<-1, -1>(); break;
    case kDotsDownRight: count_down_and_shift<1, 1>(); break;
    case kDotsDownLeft: count_down_and_shift<-1, 1>(); break;
    default: count_down_and_shift<0, 0>(); break;
    }
}

void advance_pattern() {
    if (++dot_step_count != kStepsPerDirection) return;
    dot_step_count = 0;
    dot_direction = DotPattern[dot_pattern_index];
    if (++dot_pattern_index == kDotPatternLength) dot_pattern_index = 0;
}

}  // namespace

constinit const DotPatternTable DotPattern = build_dot_pattern();

void scale_dot_colours() { scale_to_dac(DotColours, sizeof DotColours); }

void set_dot_colours() {
    send_dac_colours(kDotColourIndex, DotColours, sizeof DotColours);
    for (uint16_t i = 0; i < kDotCount; ++i) dot_countdown[i] = dot_speed[i];
}

void step_dots() {
    hw::disable_interrupts();
    count_down_and_shift(dot_direction);
    advance_pattern();
    hw::enable_interrupts();
}

void move_dots() {
    hw::disable_interrupts();
    hw::move_block(dot_previous_x, dot_x, kDotCount, hw::block_unit::word);
    hw::enable_interrupts();
    step_dots();
}

// Both areas, in the order the frame loop runs them.
void draw_dots() {
    draw_upper_dots();
    draw_lower_dots();
}

// Erasing every dot where it was last drawn and then drawing every dot in
// index order, a dot only on the background and an erase only of a dot
// colour, in two halves split by pixel: the upper area's pixels right after
// the raster line, while the beam is still in the vertical blank, so that a
// VGA that shows each line as the beam reaches it finds every dot of the
// frame in place; the lower area's after the text writer, long before the
// beam comes down to them. The writer draws in the lower area only, so the
// picture left is the one of doing it all at once after the writer.
void draw_upper_dots() {
    hw::disable_interrupts();
    redraw_area<true>();
    hw::enable_interrupts();
}

// The lower area's pixels, on the rows draw_upper_dots worked out, which are
// kept for the next frame's erase.
void draw_lower_dots() {
    hw::disable_interrupts();
    redraw_area<false>();
    hw::enable_interrupts();
}
