// The VGA's beam: Input Status 1 from the clock, and the scan-out of each
// line from CRTC state, planes, Attribute Controller and DAC.
//
// The CRTC keeps a row address (where the current character row starts) and
// a row scan counter. Each line fetches character clocks from the row address
// on; at the end of a line the row scan counter steps (every second line with
// scan doubling) and, past Maximum Scan Line, the row address moves on by
// 2 x Offset. After the line equal to Line Compare both restart at 0. At the
// start of a frame the row address takes the start address latched at the
// last retrace start, plus the byte panning, and the row scan counter the
// Preset Row Scan.
#include <algorithm>
#include <cstring>

#include "ports.h"
#include "vga.h"
#include "vga_registers.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pc {

namespace {

using namespace vga_registers;
constexpr uint8_t kNoDevice = Ports::kNoDevice;  // a read nobody answers

constexpr int kCharClocksShown = Frame::kWidth / 4;  // 4 frame pixels each
constexpr int kMaxFetch = kCharClocksShown + 1;      // one more for panning

// Four planes' bytes -> pixel 4j + p = plane p, byte j (the 256-colour shift
// of a character clock), for n a multiple of 16.
void interleave_planes(const uint8_t* p0, const uint8_t* p1, const uint8_t* p2, const uint8_t* p3, uint8_t* out,
                       int n) {
#if defined(__SSE2__)
    for (int i = 0; i < n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p0 + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p1 + i));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p2 + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p3 + i));
        const __m128i ab_lo = _mm_unpacklo_epi8(a, b), ab_hi = _mm_unpackhi_epi8(a, b);
        const __m128i cd_lo = _mm_unpacklo_epi8(c, d), cd_hi = _mm_unpackhi_epi8(c, d);
        __m128i* o = reinterpret_cast<__m128i*>(out + 4 * i);
        _mm_storeu_si128(o + 0, _mm_unpacklo_epi16(ab_lo, cd_lo));
        _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(ab_lo, cd_lo));
        _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(ab_hi, cd_hi));
        _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(ab_hi, cd_hi));
    }
#else
    for (int i = 0; i < n; ++i) {
        out[4 * i + 0] = p0[i];
        out[4 * i + 1] = p1[i];
        out[4 * i + 2] = p2[i];
        out[4 * i + 3] = p3[i];
    }
#endif
}

// Every fourth byte from `in` (n of them, n a multiple of 16): a plane as
// double-word addressing reads it.
void take_every_fourth(const uint8_t* in, uint8_t* out, int n) {
#if defined(__SSE2__)
    const __m128i low_byte = _mm_set1_epi32(0xFF);
    for (int i = 0; i < n; i += 16) {
        const __m128i* src = reinterpret_cast<const __m128i*>(in + 4 * i);
        const __m128i a = _mm_and_si128(_mm_loadu_si128(src + 0), low_byte);
        const __m128i b = _mm_and_si128(_mm_loadu_si128(src + 1), low_byte);
        const __m128i c = _mm_and_si128(_mm_loadu_si128(src + 2), low_byte);
        const __m128i d = _mm_and_si128(_mm_loadu_si128(src + 3), low_byte);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d)));
    }
#else
    for (int i = 0; i < n; ++i) out[i] = in[4 * i];
#endif
}

}  // namespace

// ------------------------------------------------------------------ status

namespace {

// The spans of Input Status 1 in a frame, in order: the shown part (dots
// 0-639) and the blank (640-799) of each line of the active display, the
// blank after the last one reaching down to the retrace, the retrace
// (lines 412-413), the blank after it.
using StatusStep = Vga::StatusStep;
constexpr uint32_t kStatusSpans = Vga::kStatusSpans;
constexpr uint16_t kLastShownBlank = 2 * kActiveLines - 1;  // its index
constexpr uint16_t kRetraceSpan = 2 * kActiveLines;
constexpr uint16_t kAfterRetraceSpan = 2 * kActiveLines + 1;

constexpr std::array<StatusStep, kStatusSpans> status_steps() {
    constexpr uint16_t kShown = kActiveDotsPerLine, kBlank = kDotsPerLine - kActiveDotsPerLine;
    std::array<StatusStep, kStatusSpans> s{};
    for (uint32_t line = 0; line < kActiveLines; ++line) {
        s[2 * line] = {kShown, 0, 0};
        s[2 * line + 1] = {kBlank, 0, kStatusDisplayDisabled};
    }
    s[kLastShownBlank].length = uint16_t(kBlank + (kRetraceStartLine - kActiveLines) * kDotsPerLine);
    s[kRetraceSpan] = {uint16_t((kRetraceEndLine - kRetraceStartLine) * kDotsPerLine), 0,
                       uint8_t(kStatusDisplayDisabled | kStatusVerticalRetrace)};
    s[kAfterRetraceSpan] = {uint16_t((kLinesPerFrame - kRetraceEndLine) * kDotsPerLine), 0, kStatusDisplayDisabled};
    for (uint32_t i = 0; i < kStatusSpans; ++i) s[i].next = uint16_t(i + 1 == kStatusSpans ? 0 : i + 1);
    return s;
}
constexpr std::array<StatusStep, kStatusSpans> kStatusSteps = status_steps();
static_assert(kStatusSteps[kAfterRetraceSpan].next == 0);

// Where each span ends, in dots from the frame's start.
constexpr std::array<uint32_t, kStatusSpans> status_ends() {
    std::array<uint32_t, kStatusSpans> e{};
    uint32_t end = 0;
    for (uint32_t i = 0; i < kStatusSpans; ++i) e[i] = end += kStatusSteps[i].length;
    return e;
}
constexpr std::array<uint32_t, kStatusSpans> kStatusEnds = status_ends();
static_assert(kStatusEnds[kAfterRetraceSpan] == kDotsPerFrame);
static_assert(kStatusEnds[kRetraceSpan] == kRetraceEndLine * kDotsPerLine);

}  // namespace

const std::array<Vga::StatusStep, Vga::kStatusSpans> Vga::status_steps_ = kStatusSteps;

uint8_t Vga::input_status1(dots t) const { return status_span(t).value; }

dots Vga::next_status_change(dots t) const { return status_span(t).until; }

inline const Vga::StatusSpan& Vga::status_span(dots t) const {
    // A program polls forward in time: most reads fall into the span the
    // previous one found, or begin the one after it.
    if (t - status_span_.from < status_span_.until - status_span_.from) return status_span_;
    if (t != status_span_.until) return find_status_span(t);
    step_status_span();
    return status_span_;
}

inline void Vga::step_status_span() const {
    const uint16_t next = status_span_.index + 1u == kStatusSpans ? 0 : uint16_t(status_span_.index + 1);
    const dots from = status_span_.until;
    status_span_ = {from, from + kStatusSteps[next].length, kStatusSteps[next].value, next};
}

const Vga::StatusSpan& Vga::find_status_span(dots t) const {
    const dots frame_start = t - t % kDotsPerFrame;
    const uint32_t in_frame = uint32_t(t - frame_start);
    const uint32_t line = in_frame / kDotsPerLine;
    const uint32_t dot = in_frame % kDotsPerLine;
    uint16_t index;
    if (line < kActiveLines)
        index = uint16_t(2 * line + (dot >= kActiveDotsPerLine ? 1 : 0));
    else if (line < kRetraceStartLine)
        index = kLastShownBlank;
    else if (line < kRetraceEndLine)
        index = kRetraceSpan;
    else
        index = kAfterRetraceSpan;
    status_span_ = {t, frame_start + kStatusEnds[index], kStatusSteps[index].value, index};
    return status_span_;
}

uint8_t Vga::read_input_status1(dots now) {
    advance(now, now + 1);  // the beam's work at `now` first
    if (!colour_ports_enabled()) return kNoDevice;
    attr_flipflop_data_ = false;
    return status_span(now).value;
}

void Vga::attach_status_port(Ports& ports) {
    ports.register_read(kInputStatus1Port, kInputStatus1Port, *this,
                        [](Vga& v, uint16_t) { return v.poll_input_status1(*v.time_); });
}

uint8_t Vga::poll_input_status1_in_full(Timeline& time) {
    // The end of the span the last read found, and its value (FFh: it found
    // nothing there).
    const dots found_until = poll_until_ ? poll_until_ : poll_found_until_;
    const uint8_t last = found_until ? kStatusSteps[poll_index_ ? poll_index_ - 1 : kStatusSpans - 1].value : kNoDevice;
    if (time.now() < found_until)
        time.wait_until(found_until);
    else if (input_status1(time.now()) == last)
        time.wait_until(next_status_change(time.now()));
    const dots now = time.now();
    advance(now, now + 1);  // the beam's work at `now` first
    poll_found_until_ = 0;
    if (!colour_ports_enabled()) {
        poll_until_ = 0;
        return kNoDevice;
    }
    attr_flipflop_data_ = false;
    const StatusSpan& s = status_span(now);
    poll_until_ = s.until;
    poll_index_ = kStatusSteps[s.index].next;
    return s.value;
}

void Vga::write_misc_output(uint8_t value) {
    misc_output_ = value;
    // 3DAh gone: a read there is no longer the poll's quick step; the span
    // the last read found is kept for the next one.
    if (!colour_ports_enabled() && poll_until_) {
        poll_found_until_ = poll_until_;
        poll_until_ = 0;
    }
}

// ------------------------------------------------------------------ beam

void Vga::scan_out(dots from, dots to) {
    for (dots s = event_line_from(std::max(from, next_event_)); s < to; s = next_event_) {
        // Marked done first: the frame sink may read a port, which brings
        // the beam up to date again (and maybe further), and must find this
        // line behind it.
        next_event_ = event_line_from(s + 1);
        beam_event(s);
    }
}

void Vga::set_pictures_seen(bool seen) {
    const dots in_frame = next_event_ % kDotsPerFrame;
    if (seen && !pictures_seen_ && in_frame == dots(kActiveLines) * kDotsPerLine) {
        next_event_ -= in_frame;
        if (time_) time_->work_moved_earlier();
    }
    pictures_seen_ = seen;
}

// The start of the first line from dot t on at which the beam has work:
// each line of the active display when pictures are drawn, the first line
// after it (the frame hand-over) and the retrace start (the latch).
dots Vga::event_line_from(dots t) const {
    const dots frame_start = t - t % kDotsPerFrame;
    uint32_t line = uint32_t((t - frame_start + kDotsPerLine - 1) / kDotsPerLine);
    if (line < kActiveLines) {
        if (!pictures_seen_) line = kActiveLines;
    } else if (line > kActiveLines && line <= kRetraceStartLine) {
        line = kRetraceStartLine;
    } else if (line > kRetraceStartLine) {
        line = kLinesPerFrame + (pictures_seen_ ? 0 : kActiveLines);
    }
    return frame_start + dots(line) * kDotsPerLine;
}

void Vga::beam_event(dots line_start) {
    const uint32_t line = uint32_t(line_start % kDotsPerFrame / kDotsPerLine);
    if (line < kActiveLines) {
        scan_line(int(line));
    } else if (line == kActiveLines) {
        frame_.dac = dac_;
        frame_.number = line_start / kDotsPerFrame + 1;
        if (on_frame) on_frame(frame_);
    } else if (line == kRetraceStartLine) {
        latched_start_ = uint16_t(crtc_[kStartAddressHigh] << 8 | crtc_[kStartAddressLow]);
    }
}

void Vga::start_frame() {
    const uint8_t byte_pan = (crtc_[kPresetRowScan] >> 5) & 3;
    row_address_ = uint16_t(latched_start_ + byte_pan);
    row_scan_ = crtc_[kPresetRowScan] & kPresetRowScanBits;
    second_of_double_ = false;
    pan_suppressed_ = false;
}

void Vga::step_row_counters(int previous_line) {
    const int line_compare = crtc_[kLineCompare] | ((crtc_[kOverflow] & kLineCompareBit8) << 4) |
                             ((crtc_[kMaximumScanLine] & kLineCompareBit9) << 3);
    if (previous_line == line_compare) {
        row_address_ = 0;
        row_scan_ = 0;
        second_of_double_ = false;
        if (attr_[kAttributeMode] & kPanResetAtSplit) pan_suppressed_ = true;
        return;
    }
    if (crtc_[kMaximumScanLine] & kScanDoubling) {
        second_of_double_ = !second_of_double_;
        if (second_of_double_) return;
    }
    if (row_scan_ == (crtc_[kMaximumScanLine] & kScanLineBits)) {
        row_scan_ = 0;
        row_address_ = uint16_t(row_address_ + 2 * crtc_[kOffset]);
    } else {
        row_scan_ = (row_scan_ + 1) & kScanLineBits;
    }
}

void Vga::scan_line(int line) {
    if (line == 0)
        start_frame();
    else
        step_row_counters(line - 1);
    if (!pictures_seen_) return;

    uint8_t* out = frame_.pixels.data() + size_t(line) * Frame::kWidth;
    const int display_end = crtc_[kVerticalDisplayEnd] | ((crtc_[kOverflow] & kDisplayEndBit8) << 7) |
                            ((crtc_[kOverflow] & kDisplayEndBit9) << 3);
    if (line > display_end || !(attr_address_ & kPaletteAddressSource)) {
        // Border, or the palette handed to the CPU: the overscan colour.
        std::memset(out, attr_[kOverscanColour] & dac_mask_, Frame::kWidth);
    } else if (!(attr_[kAttributeMode] & kGraphicsOn)) {
        std::memset(out, 0, Frame::kWidth);  // text is not rendered
    } else {
        render_graphics_line(out);
    }
}

void Vga::rebuild_pixel_map() {
    const uint8_t enable = attr_[kColourPlaneEnable] & 0x0F;
    pixel_map_identity_ = true;
    for (int b = 0; b < 256; ++b) {
        // 8-bit pixels: each half goes through the palette on its own and
        // keeps the low four bits of the palette register.
        const uint8_t hi = attr_[(b >> 4) & enable] & 0x0F;
        const uint8_t lo = attr_[b & enable] & 0x0F;
        pixel_map_[b] = uint8_t(((hi << 4) | lo) & dac_mask_);
        if (pixel_map_[b] != b) pixel_map_identity_ = false;
    }
    pixel_map_dirty_ = false;
}

// How the registers ask a graphics line to be read and shown.
struct Vga::LineFormat {
    bool double_word, byte_mode;  // neither: word mode
    int count_shift;              // the address counter steps every 1, 2 or 4 clocks
    bool row_scan_on_address;     // row scan bits replace address bits 13/14
    int wrap_bit;                 // word mode: the counter bit that lands on address bit 0
    int chars;                    // character clocks shown
    bool shift256, eight_bit;
    int pan;  // in shifted pixels
    // Every clock a whole unpanned screen width, 8-bit pixels from the
    // 256-colour shift: the line can be read plane by plane in one go.
    bool plain_256() const {
        return count_shift == 0 && !row_scan_on_address && pan == 0 && chars == kCharClocksShown && shift256 &&
               eight_bit;
    }
};

Vga::LineFormat Vga::line_format() const {
    LineFormat f;
    const uint8_t mode_control = crtc_[kModeControl];
    const uint8_t underline = crtc_[kUnderlineLocation];
    f.double_word = underline & kDoubleWord;
    f.byte_mode = !f.double_word && (mode_control & kByteMode);
    f.count_shift = (underline & kCountBy4) ? 2 : (mode_control & kCountBy2) ? 1 : 0;
    f.row_scan_on_address =
        (mode_control & (kNoRowScanOnBit13 | kNoRowScanOnBit14)) != (kNoRowScanOnBit13 | kNoRowScanOnBit14);
    f.wrap_bit = (mode_control & kAddressWrap) ? 15 : 13;
    f.chars = std::min(int(crtc_[kHorizontalDisplayEnd]) + 1, kCharClocksShown);
    f.shift256 = gc_[kGraphicsMode] & kShift256;
    f.eight_bit = attr_[kAttributeMode] & kEightBitPixels;
    const int pan_register = pan_suppressed_ ? 0 : attr_[kPixelPanning] & 0x0F;
    // In 8-bit pixels a pixel lasts two dots, so the pan counts half pixels.
    f.pan = f.eight_bit ? (pan_register & 7) >> 1 : (pan_register & 7);
    return f;
}

bool Vga::render_plain_256_line(const LineFormat& f, uint8_t* out) {
    if (!f.plain_256()) return false;
    if (f.byte_mode && row_address_ + kCharClocksShown <= 0x10000) {
        const uint16_t a = row_address_;
        interleave_planes(&planes_[0][a], &planes_[1][a], &planes_[2][a], &planes_[3][a], out, kCharClocksShown);
    } else if (f.double_word && (row_address_ >> 14) == ((row_address_ + kCharClocksShown - 1) >> 14)) {
        // Mode 13h: the rotated counter walks the planes in steps of 4.
        const uint16_t a = uint16_t((row_address_ << 2) | (row_address_ >> 14));
        uint8_t packed[4][kCharClocksShown];
        for (int p = 0; p < 4; ++p) take_every_fourth(&planes_[p][a], packed[p], kCharClocksShown);
        interleave_planes(packed[0], packed[1], packed[2], packed[3], out, kCharClocksShown);
    } else {
        return false;
    }
    if (!pixel_map_identity_)
        for (int x = 0; x < Frame::kWidth; ++x) out[x] = pixel_map_[out[x]];
    return true;
}

// Fetch: the memory address of each character clock. The counter reaches
// memory rotated: left by 2 in double-word mode (so chain-4's plane offsets,
// address & ~3, come out in order), by 1 in word mode with bit 13 or 15 on
// address bit 0; row scan bits may replace address bits 13 and 14.
void Vga::fetch_addresses(const LineFormat& f, int fetch, uint16_t* address) const {
    for (int c = 0; c < fetch; ++c) {
        const uint16_t counter = uint16_t(row_address_ + (c >> f.count_shift));
        if (f.double_word)
            address[c] = uint16_t((counter << 2) | (counter >> 14));
        else if (!f.byte_mode)
            address[c] = uint16_t((counter << 1) | ((counter >> f.wrap_bit) & 1));
        else
            address[c] = counter;
    }
    if (!f.row_scan_on_address) return;
    const uint8_t mode_control = crtc_[kModeControl];
    uint16_t keep = 0xFFFF, put = 0;
    if (!(mode_control & kNoRowScanOnBit13)) {
        keep &= uint16_t(~0x2000u);
        put |= uint16_t((row_scan_ & 1u) << 13);
    }
    if (!(mode_control & kNoRowScanOnBit14)) {
        keep &= uint16_t(~0x4000u);
        put |= uint16_t(((row_scan_ >> 1) & 1u) << 14);
    }
    for (int c = 0; c < fetch; ++c) address[c] = uint16_t((address[c] & keep) | put);
}

// Shift: the four plane bytes of each clock become its pixels through the
// attribute controller, 4 a clock for 8-bit pixels and 8 otherwise.
void Vga::shift_pixels(const LineFormat& f, const uint16_t* address, int fetch, uint8_t* wide) const {
    const uint8_t* const plane[4] = {planes_[0].data(), planes_[1].data(), planes_[2].data(), planes_[3].data()};
    if (f.shift256 && f.eight_bit) {  // the 256-colour case: one pixel a plane
        const bool identity = pixel_map_identity_;
        const uint8_t* map = pixel_map_.data();
        for (int c = 0; c < fetch; ++c) {
            const uint16_t a = address[c];
            uint8_t* w = wide + c * 4;
            if (identity) {
                w[0] = plane[0][a], w[1] = plane[1][a], w[2] = plane[2][a], w[3] = plane[3][a];
            } else {
                w[0] = map[plane[0][a]], w[1] = map[plane[1][a]], w[2] = map[plane[2][a]], w[3] = map[plane[3][a]];
            }
        }
        return;
    }
    const uint8_t plane_enable = attr_[kColourPlaneEnable] & 0x0F;
    const uint8_t select = attr_[kColourSelect];
    const uint8_t attribute_mode = attr_[kAttributeMode];
    auto colour16 = [&](uint8_t v) {
        uint8_t c = attr_[v & plane_enable];
        if (attribute_mode & kP54FromSelect) c = uint8_t((c & 0x0F) | ((select & 0x03) << 4));
        return uint8_t(((c & 0x3F) | ((select & 0x0C) << 4)) & dac_mask_);
    };
    for (int c = 0; c < fetch; ++c) {
        const uint16_t a = address[c];
        const uint8_t b[4] = {plane[0][a], plane[1][a], plane[2][a], plane[3][a]};
        uint8_t v[8];  // the shift's 4-bit values, in screen order
        if (f.shift256) {
            for (int p = 0; p < 4; ++p) {
                v[2 * p] = b[p] >> 4;
                v[2 * p + 1] = b[p] & 0x0F;
            }
        } else {
            for (int i = 0; i < 8; ++i) {
                const int bit = 7 - i;
                v[i] = uint8_t(((b[0] >> bit) & 1) | (((b[1] >> bit) & 1) << 1) | (((b[2] >> bit) & 1) << 2) |
                               (((b[3] >> bit) & 1) << 3));
            }
        }
        if (f.eight_bit) {
            for (int j = 0; j < 4; ++j)
                wide[c * 4 + j] = uint8_t(
                    (((attr_[v[2 * j] & plane_enable] & 0x0F) << 4) | (attr_[v[2 * j + 1] & plane_enable] & 0x0F)) &
                    dac_mask_);
        } else {
            for (int i = 0; i < 8; ++i) wide[c * 8 + i] = colour16(v[i]);
        }
    }
}

// Output: each character clock covers 4 frame pixels, taken from the pan on;
// in the 16-colour shift every second of its 8 pixels is kept. The rest of
// the line is border.
void Vga::output_pixels(const LineFormat& f, const uint8_t* wide, uint8_t* out) const {
    const int shown = f.chars * 4;
    if (f.eight_bit) {
        std::memcpy(out, wide + f.pan, size_t(shown));
    } else {
        for (int x = 0; x < shown; ++x) out[x] = wide[f.pan + 2 * x];
    }
    std::memset(out + shown, attr_[kOverscanColour] & dac_mask_, size_t(Frame::kWidth - shown));
}

void Vga::render_graphics_line(uint8_t* out) {
    if (pixel_map_dirty_) rebuild_pixel_map();
    const LineFormat f = line_format();
    if (render_plain_256_line(f, out)) return;
    const int fetch = f.chars + (f.pan ? 1 : 0);  // panning needs one more clock
    uint16_t address[kMaxFetch];
    fetch_addresses(f, fetch, address);
    uint8_t wide[kMaxFetch * 8];
    shift_pixels(f, address, fetch, wide);
    output_pixels(f, wide, out);
}

}  // namespace pc
