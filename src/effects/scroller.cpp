// The big scroller. Its text scripts the whole performance: colour set,
// speed, timed stops and direction are codes between the characters.
#include "scroller.h"

#include "../display/palette.h"
#include "../display/vga_ports.h"
#include "../platform/hw.h"

uint16_t scroll_position;
uint8_t scroll_speed;
uint8_t saved_scroll_speed;
uint8_t scroll_pause_count;
uint8_t frames_per_glyph;
uint8_t glyph_frame_count;
uint8_t scroll_direction;

// Dword-aligned: the 4-pixel shift and the copy read whole double words.
alignas(4) uint8_t ScrollBuffer[kScrollBufferRows][kScrollBufferColumns];

const char BigFontCharMap[kBigFontGlyphs + 1] = "abcdefghijklmnopqrstuvwxyz0123456789.,-!?():* ";

// 786 + 5120 * (i div 20) + 16 * (i mod 20): the picture holds three bands of
// 16 rows with 20, 20 and 6 glyphs.
const uint16_t BigFontGlyphTable[kBigFontGlyphs] = {
    786,   802,   818,   834,   850,   866,   882,   898,   914,   930,   946,   962,
    978,   994,   1010,  1026,  1042,  1058,  1074,  1090,  5906,  5922,  5938,  5954,
    5970,  5986,  6002,  6018,  6034,  6050,  6066,  6082,  6098,  6114,  6130,  6146,
    6162,  6178,  6194,  6210,  11026, 11042, 11058, 11074, 11090, 11106,
};

namespace {

// The buffer is moved as 16- and 32-bit units too.
typedef uint16_t __attribute__((may_alias)) scroll_word;
typedef uint32_t __attribute__((may_alias)) scroll_dword;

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
constexpr uint16_t kPlaneBytes = kScrollBufferRows * vga::kRowBytes;          // 1280
constexpr uint8_t kPlanes = 4;

// Pixels moved per frame and frames from one fetch to the next, by speed;
// 16 pixels between fetches at every speed.
constexpr uint8_t kShiftDistance[kFastestScrollSpeed + 1] = {0, 1, 2, 4};
constexpr uint8_t kFramesPerGlyph[kFastestScrollSpeed + 1] = {0, 16, 8, 4};

// The window split into the four planes, 16 rows of 80 bytes each, for one
// block copy per plane.
uint8_t PlaneRows[kPlanes][kPlaneBytes];

// The units move toward lower addresses when the text goes left (ascending
// copy) and toward higher ones when it goes right (descending copy), so each
// unit is read before it is overwritten. Four units a turn keep the loop's
// own cost small beside the moves.
template <typename Unit>
void move_buffer(Unit* units) {
    constexpr unsigned moves = kScrollBufferBytes / sizeof(Unit) - 1;
    if (scroll_direction == kScrollTowardLeft) {
        Unit* u = units;
        for (unsigned n = moves / 4; n != 0; --n, u += 4) {
            u[0] = u[1];
            u[1] = u[2];
            u[2] = u[3];
            u[3] = u[4];
        }
        for (unsigned n = moves % 4; n != 0; --n, ++u) u[0] = u[1];
    } else {
        Unit* u = units + moves;  // the last unit
        for (unsigned n = moves / 4; n != 0; --n, u -= 4) {
            u[0] = u[-1];
            u[-1] = u[-2];
            u[-2] = u[-3];
            u[-3] = u[-4];
        }
        for (unsigned n = moves % 4; n != 0; --n, --u) u[0] = u[-1];
    }
}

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
            scroll_direction = uint8_t(next_text_byte(text, size) - kDigitZero);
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

void shift_scroll_buffer(uint8_t distance) {
    // The buffer moves as one flat block: the columns entering at the outer
    // edge of the entry margin take bytes of the neighbouring row, which the
    // next fetch overwrites before they can reach the window.
    uint8_t* bytes = &ScrollBuffer[0][0];
    if (distance == 4) {
        move_buffer(reinterpret_cast<scroll_dword*>(bytes));
    } else if (distance == 2) {
        move_buffer(reinterpret_cast<scroll_word*>(bytes));
    } else {
        move_buffer(bytes);
    }
}

void render_big_glyph(uint8_t text_byte) {
    uint8_t i = find_glyph(text_byte);
    if (BigFontCharMap[i] == '\0') i = find_glyph(' ');
    const hw::far_ptr font = hw::blob_address(hw::blob::BigFont);
    uint16_t source = BigFontGlyphTable[i];
    const uint16_t column =
        scroll_direction == kScrollTowardLeft ? kRightEntryColumn : kLeftEntryColumn;
    for (uint16_t r = 0; r < kBigFontGlyphSize; ++r) {
        uint8_t* cell = &ScrollBuffer[r][column];
        hw::far_copy_in(cell, font, source, kBigFontGlyphSize);
        // Font value v is shown in scroller colour 153 + v (modulo 256).
        for (uint16_t j = 0; j < kBigFontGlyphSize; ++j) cell[j] = uint8_t(cell[j] + kScrollerColourIndex);
        source = uint16_t(source + kBigFontRowBytes);
    }
}

void copy_scroll_window() {
    // Pixel x lies in plane x mod 4 at byte column x div 4, so the four
    // pixels of one byte column are one double word of the buffer (the
    // window starts on a double-word boundary and rows are 352 bytes):
    // its bytes, low first (little-endian), go to planes 0 to 3.
    const uint8_t* row = &ScrollBuffer[0][kScrollWindowColumn];
    uint8_t* out = &PlaneRows[0][0];
    for (unsigned r = 0; r < kScrollBufferRows; ++r) {
        const scroll_dword* columns = reinterpret_cast<const scroll_dword*>(row);
        for (unsigned k = 0; k < vga::kRowBytes; ++k) {
            const uint32_t four = columns[k];
            out[k] = uint8_t(four);
            out[k + kPlaneBytes] = uint8_t(four >> 8);
            out[k + 2 * kPlaneBytes] = uint8_t(four >> 16);
            out[k + 3 * kPlaneBytes] = uint8_t(four >> 24);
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
        frames_per_glyph = kFramesPerGlyph[speed];
        shift_scroll_buffer(kShiftDistance[speed]);
        if (++glyph_frame_count == frames_per_glyph) fetch_glyph();
    }
    copy_scroll_window();
    hw::enable_interrupts();
}
