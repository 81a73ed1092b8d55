// The big scroller. Its text scripts the whole performance: colour set,
// speed, timed stops and direction are codes between the characters.
#include "scroller.h"

#include "../../platform/hw.h"
#include "../display/palette.h"
#include "../display/vga_ports.h"

uint16_t scroll_position;
uint8_t scroll_speed;
uint8_t saved_scroll_speed;
uint8_t scroll_pause_count;
uint8_t glyph_frame_count;
scroll_direction_code scroll_direction;

// Dword-aligned: the 4-pixel shift moves whole double words, the copy reads
// whole words.
alignas(4) uint8_t ScrollBuffer[kScrollBufferRows][kScrollBufferColumns];

namespace {

// The window is read as 16-bit units.
typedef uint16_t __attribute__((may_alias)) scroll_word;

// Text codes; each of C, S and W takes the byte after it as its digit.
constexpr uint8_t kColourCode = 'C';
constexpr uint8_t kSpeedCode = 'S';
constexpr uint8_t kDirectionCode = 'W';
constexpr uint8_t kEndCode = 'Z';
constexpr uint8_t kEndByte = 0x00;
constexpr uint8_t kDigitZero = '0';
// A fetch that comes round to the start of the text this often has read it
// all without finding a character.
constexpr uint8_t kFetchWrapLimit = 2;

// Font file: pixel (x, y) of the 320-pixel-wide picture is byte 786 + 320y + x.
constexpr uint16_t kBigFontRowBytes = 320;

constexpr uint16_t kScrollerPlaneOffset = kScrollerFirstRow * vga::kRowBytes;  // 17280
constexpr uint16_t kPlaneBytes = kScrollBufferRows * vga::kRowBytes;           // 1280
constexpr uint8_t kPlanes = 4;

// Pixels moved per frame and frames from one fetch to the next, by speed;
// 16 pixels between fetches at every speed.
constexpr uint8_t kShiftDistance[kFastestScrollSpeed + 1] = {0, 1, 2, 4};
constexpr uint8_t kFramesPerGlyph[kFastestScrollSpeed + 1] = {0, 16, 8, 4};

// The window split into the four planes, 16 rows of 80 bytes each, for one
// block copy per plane.
uint8_t PlaneRows[kPlanes][kPlaneBytes];

// The next byte of the text. A text without an end code ends where the file
// does, as if a NUL followed it.
uint8_t next_text_byte(hw::far_ptr text, uint16_t size) {
    if (scroll_position >= size) return kEndByte;
    return hw::far_read8(text, scroll_position++);
}

void apply_colour(uint8_t digit) {
    const int16_t set = int8_t(uint8_t(digit - kDigitZero));
    // A digit without a colour set leaves the colours as they are.
    if (set >= 0 && set < kScrollerColourSetCount) scroller_colour_set = set;
}

void apply_speed(uint8_t digit) {
    saved_scroll_speed = scroll_speed;
    const uint8_t speed = uint8_t(digit - kDigitZero);
    scroll_speed = speed > kFastestScrollSpeed ? kFastestScrollSpeed : speed;
}

// Reads codes until a character byte, applies them in order and draws the
// character into the entry margin.
void fetch_glyph() {
    const hw::far_ptr text = hw::blob_address(hw::blob::ScrollText);
    const uint16_t size = hw::blob_size(hw::blob::ScrollText);
    uint8_t wraps = 0;
    uint8_t byte;
    for (;;) {
        byte = next_text_byte(text, size);
        if (byte == kColourCode) {
            apply_colour(next_text_byte(text, size));
        } else if (byte == kSpeedCode) {
            apply_speed(next_text_byte(text, size));
        } else if (byte == kDirectionCode) {
            scroll_direction = scroll_direction_code(next_text_byte(text, size) - kDigitZero);
        } else if (byte == kEndCode || byte == kEndByte) {
            scroll_position = 0;
            if (++wraps == kFetchWrapLimit) {
                byte = ' ';  // no character anywhere: a blank cell, and no hang
                break;
            }
        } else {
            break;
        }
    }
    glyph_frame_count = 0;
    render_big_glyph(byte);
}

uint8_t find_glyph(uint8_t byte) {
    uint8_t i = 0;
    while (BigFontCharMap[i] != '\0' && uint8_t(BigFontCharMap[i]) != byte) ++i;
    return i;
}

}  // namespace

void clear_scroll_buffer() {
    uint8_t* p = &ScrollBuffer[0][0];
    for (uint16_t i = 0; i < kScrollBufferBytes; ++i) p[i] = kScrollerColourIndex;
}

// The buffer moves as one flat block of 5632 - N bytes, N toward lower
// addresses for text going left (an ascending move) or toward higher ones for
// text going right (a descending move, from the top down), so each unit is
// read before it is overwritten, whatever its width against N. It moves in
// double words at every distance, the bytes left over by themselves: REP
// MOVSD moves four bytes a step where REP MOVSB moves one (a 386SX still
// fetches a double word in two bus cycles). The N bytes at the far end take
// no new value: the entry margin's bytes there belong to the next fetch, and
// the columns entering at the margin's outer edge take bytes of the
// neighbouring row, which that fetch overwrites before they can reach the
// window.
void shift_scroll_buffer(uint8_t distance) {
    const uint16_t bytes = uint16_t(kScrollBufferBytes - distance);
    const uint16_t dwords = bytes / 4;
    const uint16_t rest = bytes % 4;
    uint8_t* flat = &ScrollBuffer[0][0];
    if (scroll_direction == scroll_direction_code::toward_left) {
        hw::move_block(flat, flat + distance, dwords, hw::block_unit::dword);
        hw::move_block(flat + 4 * dwords, flat + 4 * dwords + distance, rest, hw::block_unit::byte);
    } else {
        hw::move_block(flat + distance + rest, flat + rest, dwords, hw::block_unit::dword);
        hw::move_block(flat + distance, flat, rest, hw::block_unit::byte);
    }
}

void render_big_glyph(uint8_t text_byte) {
    uint8_t i = find_glyph(text_byte);
    if (BigFontCharMap[i] == '\0') i = find_glyph(' ');
    const hw::far_ptr font = hw::blob_address(hw::blob::BigFont);
    uint16_t source = BigFontGlyphTable[i];
    const uint16_t column =
        scroll_direction == scroll_direction_code::toward_left ? kRightEntryColumn : kLeftEntryColumn;
    for (uint16_t r = 0; r < kBigFontGlyphSize; ++r) {
        uint8_t* cell = &ScrollBuffer[r][column];
        hw::far_copy_in(cell, font, source, kBigFontGlyphSize);
        // Font value v is shown in scroller colour 153 + v (modulo 256): one
        // ADD to memory per pixel, the loop unrolled.
#pragma GCC unroll 16
        for (uint16_t j = 0; j < kBigFontGlyphSize; ++j) cell[j] = uint8_t(cell[j] + kScrollerColourIndex);
        source = uint16_t(source + kBigFontRowBytes);
    }
}

void copy_scroll_window() {
    // Pixel x lies in plane x mod 4 at byte column x div 4, so the four
    // pixels of one byte column are one double word of the buffer (the
    // window starts on a double-word boundary and rows are 352 bytes). Read
    // as two words, low first (little-endian), the column's planes 0 and 1
    // are the low and high byte of the first word, planes 2 and 3 those of
    // the second: one load and two byte stores per pair of planes. Each row
    // is unrolled whole, so the loop's own instructions stay few beside the
    // moves.
    const uint8_t* row = &ScrollBuffer[0][kScrollWindowColumn];
    uint8_t* out = &PlaneRows[0][0];
    for (unsigned r = 0; r < kScrollBufferRows; ++r) {
        const scroll_word* words = reinterpret_cast<const scroll_word*>(row);
#pragma GCC unroll 80
        for (unsigned k = 0; k < vga::kRowBytes; ++k) {
            const uint16_t planes01 = words[2 * k];
            out[k] = uint8_t(planes01);
            out[k + kPlaneBytes] = uint8_t(planes01 >> 8);
            const uint16_t planes23 = words[2 * k + 1];
            out[k + 2 * kPlaneBytes] = uint8_t(planes23);
            out[k + 3 * kPlaneBytes] = uint8_t(planes23 >> 8);
        }
        row += kScrollBufferColumns;
        out += vga::kRowBytes;
    }
    // One Map Mask write (Sequencer 02h) per plane, then the plane's rows as
    // one block.
    for (uint8_t p = 0; p < kPlanes; ++p) {
        hw::out16(vga::kSequencerIndex, uint16_t(vga::kMapMask | ((1u << p) << 8)));
        hw::vram_copy(kScrollerPlaneOffset, PlaneRows[p], kPlaneBytes);
    }
}

void step_scroller() {
    hw::disable_interrupts();
    if (scroll_speed == 0) {
        // Stopped: nothing moves or is fetched, the frame that ends the stop
        // included.
        if (++scroll_pause_count == kScrollStopFrames) {
            scroll_pause_count = 0;
            scroll_speed = saved_scroll_speed;
            hw::enable_interrupts();
        }
    } else {
        const uint8_t speed = scroll_speed > kFastestScrollSpeed ? kFastestScrollSpeed : scroll_speed;
        const uint8_t frames_per_glyph = kFramesPerGlyph[speed];
        shift_scroll_buffer(kShiftDistance[speed]);
        if (++glyph_frame_count == frames_per_glyph) fetch_glyph();
    }
    copy_scroll_window();
    hw::enable_interrupts();
}
