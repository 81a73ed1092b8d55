// The text writer. Each frame does one step of one of four states:
// composing (one character of PageText into PageBuffer), wiping out (one
// 4-pixel column of the shown page erased in every line), wiping in (one
// 8-pixel block of PageBuffer copied to every line) and clearing (one 8-pixel
// block of PageBuffer zeroed in every band).
#include "text_writer.h"

#include "../../platform/hw.h"
#include "../display/palette.h"
#include "../display/vga_ports.h"

uint8_t PageBuffer[kPageBufferBytes];

writer_state_code writer_state;
uint16_t page_position;
uint16_t text_column;
uint16_t text_line;
uint16_t odd_line_column;
uint16_t even_line_column;

const uint8_t LineColourBase[kTextLines] = {77, 84, 91, 98, 105, 112};

// The asset set's (load_colour_tables copies them in at start-up).
uint8_t TextColours[kTextColourCount * 3];

namespace {

constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kBlank = ' ';

// Video rows: line L starts at row 40 + 20 x (L - 1).
constexpr uint16_t kFirstLineRow = 40;
constexpr uint16_t kLineRowPitch = 20;
// Byte columns of one plane row, and where the sweeps start and stop.
constexpr uint16_t kLastByteColumn = vga::kRowBytes - 1;     // 79
constexpr uint16_t kSweepSteps = vga::kRowBytes - 1;         // 79 frames each
constexpr uint16_t kFirstRevealColumn = vga::kRowBytes - 2;  // 78
// Each plane holds every fourth pixel of a row.
constexpr uint16_t kPlanes = 4;
constexpr uint8_t kAllPlanes = 0x0F;

uint16_t line_row(uint16_t line) { return uint16_t(kFirstLineRow + kLineRowPitch * (line - 1)); }

// Sequencer index 02h (Map Mask) and its value in one 16-bit OUT.
void set_map_mask(uint8_t planes) { hw::out16(vga::kSequencerIndex, uint16_t(vga::kMapMask | (planes << 8))); }

uint16_t glyph_index(uint8_t character) {
    for (uint16_t i = 0; i < kSmallFontGlyphs; ++i)
        if (uint8_t(SmallFontCharMap[i]) == character) return i;
    // Not in the font (a tab, an uppercase letter, a NUL): a blank cell.
    for (uint16_t i = 0; i < kSmallFontGlyphs; ++i)
        if (uint8_t(SmallFontCharMap[i]) == kBlank) return i;
    return 0;
}

void compose() {
    const hw::far_ptr text = hw::blob_address(hw::blob::PageText);
    uint8_t c = hw::far_read8(text, page_position);
    while (c == kCarriageReturn || c == kLineFeed) {
        ++page_position;
        c = hw::far_read8(text, page_position);
    }
    if (c == kTextEnd || c == kPageEnd) {
        writer_state = writer_state_code::wiping_out;
        // A page end goes on after the 'M'; the text's end starts it again.
        page_position = c == kTextEnd ? 0 : uint16_t(page_position + 1);
        text_column = 0;
        even_line_column = 0;
        odd_line_column = kLastByteColumn;
    } else if (c == kLineEnd) {
        text_column = 0;
        ++page_position;
        ++text_line;
    } else {
        render_small_glyph(c);
        ++page_position;
        ++text_column;
    }
}

void wipe_out() {
    set_map_mask(kAllPlanes);
    for (uint16_t line = 1; line <= kTextLines; line += 2) {
        clear_screen_column(line, odd_line_column);
        clear_screen_column(uint16_t(line + 1), even_line_column);
    }
    ++even_line_column;
    --odd_line_column;
    if (even_line_column == kSweepSteps) {
        writer_state = writer_state_code::wiping_in;
        odd_line_column = 0;
        even_line_column = kFirstRevealColumn;
    }
}

void wipe_in() {
    for (uint16_t line = 1; line <= kTextLines; line += 2) {
        reveal_block(line, odd_line_column);
        reveal_block(uint16_t(line + 1), even_line_column);
    }
    ++odd_line_column;
    --even_line_column;
    if (odd_line_column == kSweepSteps) {
        writer_state = writer_state_code::clearing;
        text_line = 1;
        even_line_column = 0;
    }
}

void clear_buffer() {
    for (uint16_t line = 1; line <= kTextLines; ++line) clear_buffer_block(line, even_line_column);
    ++even_line_column;
    if (even_line_column == kSweepSteps) {
        writer_state = writer_state_code::composing;
        odd_line_column = kFirstRevealColumn;
        even_line_column = 0;
    }
}

}  // namespace

void scale_text_colours() { scale_to_dac(TextColours, sizeof TextColours); }

void set_text_colours() {
    hw::disable_interrupts();
    send_dac_colours(kTextColourFirst, TextColours, sizeof TextColours);
    hw::enable_interrupts();
}

void render_small_glyph(uint8_t character) {
    // A text that breaks the 6 x 40 limits would reach past PageBuffer: such
    // characters are dropped (the caller still spends the frame on them).
    if (text_line < 1 || text_line > kTextLines || text_column >= kTextColumns) return;

    const hw::far_ptr font = hw::blob_address(hw::blob::SmallFont);
    uint16_t source = uint16_t(SmallFontGlyphTable[glyph_index(character)] + kGlyphTableBias);
    uint8_t* destination = PageBuffer + kBandBytes * (text_line - 1) + kGlyphSize * text_column;
    uint8_t colour = LineColourBase[text_line - 1];
    for (uint16_t row = 0; row < kGlyphSize; ++row) {
        uint8_t ink[kGlyphSize];
        hw::far_copy_in(ink, font, source, kGlyphSize);
        for (uint16_t x = 0; x < kGlyphSize; ++x) destination[x] = ink[x] ? uint8_t(ink[x] + colour) : 0;
        source = uint16_t(source + kPageWidth);  // font and buffer are both 320 wide
        destination += kPageWidth;
        ++colour;
    }
}

// Four pixels x 8 rows of one line to colour 0; the Map Mask is already 0Fh.
void clear_screen_column(uint16_t line, uint16_t byte_column) {
    uint16_t offset = uint16_t(line_row(line) * vga::kRowBytes + byte_column);
    for (uint16_t row = 0; row < kGlyphSize; ++row) {
        hw::vram_write8(offset, 0);
        offset = uint16_t(offset + vga::kRowBytes);
    }
}

// Pixels 4X to 4X + 7 of line L's band to byte columns X and X + 1 of its
// video rows, plane by plane.
void reveal_block(uint16_t line, uint16_t byte_column) {
    const uint8_t* source = PageBuffer + kBandBytes * (line - 1) + kPlanes * byte_column;
    uint16_t offset = uint16_t(line_row(line) * vga::kRowBytes + byte_column);
    for (uint16_t row = 0; row < kGlyphSize; ++row) {
        for (uint16_t plane = 0; plane < kPlanes; ++plane) {
            set_map_mask(uint8_t(1u << plane));
            hw::vram_write8(offset, source[plane]);
            hw::vram_write8(uint16_t(offset + 1), source[kPlanes + plane]);
        }
        source += kPageWidth;
        offset = uint16_t(offset + vga::kRowBytes);
    }
}

// Pixels 4X to 4X + 7 of line L's band of PageBuffer to 0.
void clear_buffer_block(uint16_t line, uint16_t byte_column) {
    uint8_t* block = PageBuffer + kBandBytes * (line - 1) + kPlanes * byte_column;
    for (uint16_t row = 0; row < kGlyphSize; ++row) {
        for (uint16_t x = 0; x < kGlyphSize; ++x) block[x] = 0;
        block += kPageWidth;
    }
}

void step_text_writer() {
    void (*step)() = nullptr;
    switch (writer_state) {
    case writer_state_code::composing: step = compose; break;
    case writer_state_code::wiping_out: step = wipe_out; break;
    case writer_state_code::wiping_in: step = wipe_in; break;
    case writer_state_code::clearing: step = clear_buffer; break;
    default: return;  // no such state: nothing to do
    }
    hw::disable_interrupts();
    step();
    hw::enable_interrupts();
}
