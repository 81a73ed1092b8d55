// The window's picture scaled on the CPU, drawing only the lines that changed.
#include "host/front_ends/picture_scaler.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "host/outputs/dac_colours.h"

namespace host {

namespace {

constexpr int kColumns = pc::Frame::kWidth;
constexpr int kRows = pc::Frame::kHeight;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhole = 256;         // a tap's weight when it takes all of `b`
constexpr int kPixelsPerCacheLine = 16;  // 64 bytes, x86's and ARM's

// x * (256 - w) + y * w, in 256ths, for each 8-bit component at once: red
// and blue share one multiply, green has its own, none spills into another.
inline uint32_t blend(uint32_t x, uint32_t y, uint32_t w) {
    const uint32_t v = kWhole - w;
    const uint32_t rb = (((x & 0xFF00FFu) * v + (y & 0xFF00FFu) * w) >> 8) & 0xFF00FFu;
    const uint32_t g = (((x & 0x00FF00u) * v + (y & 0x00FF00u) * w) >> 8) & 0x00FF00u;
    return kBlack | rb | g;
}

// A row of `a` blended with a row of `b`, four pixels at a time as sixteen
// 16-bit lanes where the compiler has vectors for them (GCC's and clang's
// vector types; elsewhere the lanes are done one by one). Alpha stays FFh:
// FFh * (256 - w) + FFh * w is FFh in 256ths.
using Bytes16 = uint8_t __attribute__((vector_size(16)));
using Lanes16 = uint16_t __attribute__((vector_size(32)));
using Pixels4 = uint32_t __attribute__((vector_size(16)));

void blend_rows(uint32_t* out, const uint32_t* a, const uint32_t* b, size_t n, uint32_t w) {
    const uint16_t v = uint16_t(kWhole - w), wb = uint16_t(w);
    size_t x = 0;
    for (; x + 4 <= n; x += 4) {
        Bytes16 pa, pb;
        std::memcpy(&pa, a + x, sizeof pa);
        std::memcpy(&pb, b + x, sizeof pb);
        const Lanes16 mixed =
            (__builtin_convertvector(pa, Lanes16) * v + __builtin_convertvector(pb, Lanes16) * wb) >> 8;
        const Bytes16 c = __builtin_convertvector(mixed, Bytes16);
        std::memcpy(out + x, &c, sizeof c);
    }
    for (; x < n; ++x) out[x] = blend(a[x], b[x], w);
}

// Four pixels to `out`, one store each: the vectors go straight to the
// window's pixels, not through a copy on the stack.
inline void store(uint32_t* out, Pixels4 v) { std::memcpy(out, &v, sizeof v); }

// Columns `first` to `last` of `line`, each repeated `k` times into `out`
// (whose column k * c is picture column c).
void repeat_across(uint32_t* out, const uint32_t* line, int first, int last, int k) {
    int c = first;
    // Twice and three times (integer and sharp at 960 x 720): four columns
    // make two or three whole vectors, shuffled from one.
    if (k == 2) {
        for (; c + 4 <= last + 1; c += 4) {
            Pixels4 v;
            std::memcpy(&v, line + c, sizeof v);
            store(out + 2 * c, __builtin_shufflevector(v, v, 0, 0, 1, 1));
            store(out + 2 * c + 4, __builtin_shufflevector(v, v, 2, 2, 3, 3));
        }
    } else if (k == 3) {
        for (; c + 4 <= last + 1; c += 4) {
            Pixels4 v;
            std::memcpy(&v, line + c, sizeof v);
            store(out + 3 * c, __builtin_shufflevector(v, v, 0, 0, 0, 1));
            store(out + 3 * c + 4, __builtin_shufflevector(v, v, 1, 1, 2, 2));
            store(out + 3 * c + 8, __builtin_shufflevector(v, v, 2, 3, 3, 3));
        }
    }
    // Any other whole multiple, and what is left: each column as whole
    // vectors of four of its colour from its first output column on; what
    // runs over into the next column's is written again by that column, so
    // only the last one is done pixel by pixel.
    const int stores = (k + 3) / 4;
    for (; c <= last && k * c + 4 * stores <= k * (last + 1); ++c) {
        Pixels4 v = {line[c], line[c], line[c], line[c]};
        for (int j = 0; j < stores; ++j) std::memcpy(out + k * c + 4 * j, &v, sizeof v);
    }
    for (; c <= last; ++c) std::fill_n(out + k * c, k, line[c]);
}

// Which indices one line uses.
PictureScaler::Uses used_indices(const uint8_t* line) {
    // One byte each first: setting bits of a word in memory one pixel after
    // another would wait on each other.
    std::array<uint8_t, 256> seen{};
    for (int x = 0; x < kColumns; ++x) seen[line[x]] = 1;
    PictureScaler::Uses uses;
    // Eight bytes of 0 or 1 become eight bits at once: the multiply gathers
    // byte k's bit into bit 56 + k, with no two products meeting.
    for (size_t i = 0; i < seen.size(); i += 8) {
        uint64_t bytes = 0;
        if constexpr (std::endian::native == std::endian::little)
            std::memcpy(&bytes, seen.data() + i, sizeof bytes);
        else
            for (size_t k = 0; k < 8; ++k) bytes |= uint64_t(seen[i + k]) << (8 * k);
        uses.bits[i / 64] |= ((bytes * 0x0102040810204080u) >> 56) << (i % 64);
    }
    uses.known = true;
    return uses;
}

// The columns where two lines' indices differ, first to last (first > last
// when they are the same), found 32 at a time.
std::pair<int, int> differing_columns(const uint8_t* a, const uint8_t* b) {
    constexpr int kChunk = 32;
    static_assert(kColumns % kChunk == 0);
    auto differ = [&](int at) {
        uint64_t d = 0;
        for (int k = 0; k < kChunk; k += 8) {
            uint64_t x, y;
            std::memcpy(&x, a + at + k, sizeof x);
            std::memcpy(&y, b + at + k, sizeof y);
            d |= x ^ y;
        }
        return d != 0;
    };
    int first = 0;
    while (first < kColumns && !differ(first)) first += kChunk;
    if (first == kColumns) return {kColumns, -1};
    int last = kColumns - kChunk;
    while (!differ(last)) last -= kChunk;
    while (a[first] == b[first]) ++first;
    last += kChunk - 1;
    while (a[last] == b[last]) --last;
    return {first, last};
}

// The first of columns `from` .. `to` - 1 whose index is marked, else `to`;
// eight at a time where none is.
int first_marked(const uint8_t* line, int from, int to, const std::array<uint8_t, 256>& marked) {
    int x = from;
    for (; x + 8 <= to; x += 8) {
        uint8_t any = 0;
        for (int k = 0; k < 8; ++k) any |= marked[line[x + k]];
        if (any) break;
    }
    while (x < to && !marked[line[x]]) ++x;
    return x;
}

// The last of columns `from` + 1 .. `to` whose index is marked, else `from`.
int last_marked(const uint8_t* line, int from, int to, const std::array<uint8_t, 256>& marked) {
    int x = to;
    for (; x - 8 >= from; x -= 8) {
        uint8_t any = 0;
        for (int k = 0; k < 8; ++k) any |= marked[line[x - k]];
        if (any) break;
    }
    while (x > from && !marked[line[x]]) --x;
    return x;
}

uint32_t* row_at(uint32_t* pixels, size_t pitch, int y) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) + size_t(y) * pitch);
}

// Black over `r`, as far as it lies in `size`.
void fill(uint32_t* pixels, size_t pitch, Size size, const Rect& r) {
    const int left = std::max(r.x, 0), right = std::min(r.x + r.w, size.w);
    if (left >= right) return;
    for (int y = std::max(r.y, 0); y < std::min(r.y + r.h, size.h); ++y)
        std::fill_n(row_at(pixels, pitch, y) + left, right - left, kBlack);
}

}  // namespace

PictureScaler::PictureScaler(Scaling mode)
    : mode_(mode), indices_(size_t(kColumns) * kRows, 0), uses_(kRows), changed_(kRows, Span{0, kColumns - 1}) {
    palette_.fill(kBlack);
}

void PictureScaler::Span::add(const Span& s) {
    if (s.empty()) return;
    if (empty()) {
        *this = s;
        return;
    }
    first = std::min(first, s.first);
    last = std::max(last, s.last);
}

std::vector<PictureScaler::Tap> PictureScaler::taps(int lines, int shown, int magnify, bool linear) {
    std::vector<Tap> out(size_t(std::max(shown, 0)));
    const int64_t magnified = int64_t(lines) * magnify;
    for (int i = 0; i < shown; ++i) {
        Tap& t = out[size_t(i)];
        if (!linear) {
            // The line under the output line's centre.
            t.a = t.b = uint16_t((int64_t(2 * i + 1) * lines) / (2 * int64_t(shown)));
            continue;
        }
        // The output line's centre on the magnified lines, in 256ths, less
        // half a line: the filter's position between two line centres.
        int64_t at = int64_t(2 * i + 1) * magnified * kWhole / (2 * int64_t(shown)) - kWhole / 2;
        at = std::clamp<int64_t>(at, 0, (magnified - 1) * kWhole);
        const int64_t first = at / kWhole;
        const int64_t second = std::min(first + 1, magnified - 1);
        t.a = uint16_t(first / magnify);
        t.weight = uint16_t(at % kWhole);
        // A line that takes nothing of the second takes from the first alone.
        t.b = t.weight == 0 ? t.a : uint16_t(second / magnify);
        if (t.a == t.b) t.weight = 0;
    }
    return out;
}

void PictureScaler::take(const pc::Frame& frame) {
    const std::array<uint32_t, 256> palette = argb32_palette(frame.dac);
    std::array<uint64_t, 4> recoloured{};
    std::array<uint8_t, 256> is_recoloured{};  // the same, a byte an index, to look up pixels by
    for (size_t i = 0; i < palette.size(); ++i) {
        if (palette[i] == palette_[i]) continue;
        recoloured[i / 64] |= uint64_t(1) << (i % 64);
        is_recoloured[i] = 1;
    }
    const bool any_recoloured = (recoloured[0] | recoloured[1] | recoloured[2] | recoloured[3]) != 0;
    for (int y = 0; y < kRows; ++y) {
        const size_t at = size_t(y) * kColumns;
        const uint8_t* in = frame.pixels.data() + at;
        uint8_t* indices = indices_.data() + at;
        Uses& uses = uses_[size_t(y)];
        // The columns whose colour may have changed: those whose index did,
        // and those of a recoloured index.
        const auto [differ_first, differ_last] = differing_columns(in, indices);
        int first = differ_first, last = differ_last;
        if (first > last) {
            // A line that keeps its indices learns which it uses, once.
            if (!uses.known) uses = used_indices(in);
            if (!((uses.bits[0] & recoloured[0]) | (uses.bits[1] & recoloured[1]) | (uses.bits[2] & recoloured[2]) |
                  (uses.bits[3] & recoloured[3])))
                continue;
            first = 0;
            last = kColumns - 1;
        } else {
            uses.known = false;
            if (any_recoloured) {
                first = first_marked(in, 0, first, is_recoloured);
                last = last_marked(in, last, kColumns - 1, is_recoloured);
            }
        }
        // Of those, the columns whose colour did change: the new index in
        // the new palette against the old index in the old one.
        while (first <= last && palette[in[first]] == palette_[indices[first]]) ++first;
        if (first <= last) {
            while (palette[in[last]] == palette_[indices[last]]) --last;
            changed_[size_t(y)].add({first, last});
        }
        if (differ_first <= differ_last)
            std::memcpy(indices + differ_first, in + differ_first, size_t(differ_last - differ_first + 1));
    }
    palette_ = palette;
}

void PictureScaler::lay_out(Size size) {
    size_ = size;
    // Nothing is a texture here, so the magnified picture has no limit but
    // its size.
    layout_ = layout_picture(mode_, size, {1 << 15, 1 << 15});
    const Rect& p = layout_.picture;
    const bool linear = layout_.smooth_to_picture;
    const int magnify_x = layout_.magnified.w > 0 ? layout_.magnified.w / kColumns : 1;
    const int magnify_y = layout_.magnified.h > 0 ? layout_.magnified.h / kRows : 1;
    across_ = taps(kColumns, p.w, magnify_x, linear);
    down_ = taps(kRows, p.h, magnify_y, linear);
    // A picture larger than the window (whole multiples that do not fit) is
    // cut at the window's edges.
    visible_columns_ = {std::max(0, -p.x), std::min(p.w, size.w - p.x) - 1};
    visible_rows_ = {std::max(0, -p.y), std::min(p.h, size.h - p.y) - 1};
    const bool whole = p.x >= 0 && p.y >= 0 && p.x + p.w <= size.w && p.y + p.h <= size.h;
    const bool nearest = std::all_of(across_.begin(), across_.end(), [](const Tap& t) { return t.weight == 0; });
    repeat_ = whole && nearest && p.w % kColumns == 0 ? p.w / kColumns : 0;
    // The taps run left to right and each takes from one or two neighbouring
    // columns: picture column c reaches from the first output column whose
    // second column is at or after c to the last whose first is at or
    // before c.
    first_output_.resize(kColumns);
    last_output_.resize(kColumns);
    for (int c = 0; c < kColumns; ++c) {
        const auto first = std::partition_point(across_.begin(), across_.end(), [&](const Tap& t) { return t.b < c; });
        const auto end = std::partition_point(first, across_.end(), [&](const Tap& t) { return t.a <= c; });
        first_output_[size_t(c)] = int(first - across_.begin());
        last_output_[size_t(c)] = int(end - across_.begin()) - 1;
    }
}

const uint32_t* PictureScaler::colours_of(int line, const Span& columns) {
    LineColours& l = lines_[size_t(line) & 1];
    if (l.line != line) {
        l.line = line;
        l.looked_up = {};
    }
    const uint8_t* in = indices_.data() + size_t(line) * kColumns;
    const uint32_t* palette = palette_.data();
    uint32_t* out = l.colours.data();
    auto look_up = [&](int first, int last) {
        int x = first;
        // Four at a time: the loop's own count and test once for four.
        for (; x + 4 <= last + 1; x += 4) {
            out[x] = palette[in[x]];
            out[x + 1] = palette[in[x + 1]];
            out[x + 2] = palette[in[x + 2]];
            out[x + 3] = palette[in[x + 3]];
        }
        for (; x <= last; ++x) out[x] = palette[in[x]];
    };
    if (l.looked_up.empty()) {
        look_up(columns.first, columns.last);
        l.looked_up = columns;
    } else {
        look_up(columns.first, l.looked_up.first - 1);
        look_up(l.looked_up.last + 1, columns.last);
        l.looked_up.add(columns);
    }
    return out;
}

PictureScaler::Span PictureScaler::output_columns(const Span& s) const {
    if (s.empty()) return {};
    return {first_output_[size_t(s.first)], last_output_[size_t(s.last)]};
}

std::vector<Rect> PictureScaler::draw(uint32_t* pixels, size_t pitch, Size size, bool everything) {
    if (size.w <= 0 || size.h <= 0) return {};
    if (size != size_) {
        lay_out(size);
        everything = true;
    }
    const Rect& p = layout_.picture;
    if (everything) {
        // Only the bars beside the picture; the picture's rows come below.
        fill(pixels, pitch, size, {0, 0, size.w, p.y});
        fill(pixels, pitch, size, {0, p.y + p.h, size.w, size.h - p.y - p.h});
        fill(pixels, pitch, size, {0, p.y, p.x, p.h});
        fill(pixels, pitch, size, {p.x + p.w, p.y, size.w - p.x - p.w, p.h});
        std::fill(changed_.begin(), changed_.end(), Span{0, kColumns - 1});
    }
    for (LineColours& l : lines_) l.line = -1;
    std::vector<Rect> drawn;
    std::array<uint32_t, kColumns> blended;
    for (int i = visible_rows_.first; i <= visible_rows_.last; ++i) {
        const Tap& down = down_[size_t(i)];
        Span changed = changed_[down.a];
        changed.add(changed_[down.b]);
        Span columns = output_columns(changed);
        columns.first = std::max(columns.first, visible_columns_.first);
        columns.last = std::min(columns.last, visible_columns_.last);
        if (columns.empty()) continue;
        uint32_t* out = row_at(pixels, pitch, p.y + i) + p.x;
        // The row's pixels are asked for before the colours are worked out:
        // a window's frames come 14 ms apart, and by the next one its
        // pixels have mostly left the caches. Written into without being
        // fetched first, each 64 bytes waits for memory in turn; asked for
        // now, they arrive while the row's colours are looked up and blended.
        for (int x = columns.first; x <= columns.last; x += kPixelsPerCacheLine) __builtin_prefetch(out + x, 1, 3);
        // Down first, on the picture's own columns (a blend of two lines
        // where the row takes from two), then across to the output's: the
        // changed columns and one more on each side, as an output column at
        // the edge of the change may take from its neighbour.
        const Span taken{std::max(changed.first - 1, 0), std::min(changed.last + 1, kColumns - 1)};
        const uint32_t* line = colours_of(down.a, taken);
        if (down.weight != 0) {
            blend_rows(blended.data() + taken.first, line + taken.first, colours_of(down.b, taken) + taken.first,
                       size_t(taken.last - taken.first + 1), down.weight);
            line = blended.data();
        }
        if (repeat_ > 0) {
            repeat_across(out, line, changed.first, changed.last, repeat_);
        } else {
            for (int x = columns.first; x <= columns.last; ++x) {
                const Tap& t = across_[size_t(x)];
                out[x] = t.weight == 0 ? line[t.a] : blend(line[t.a], line[t.b], t.weight);
            }
        }
        // Rows drawn one under another make one rectangle, as wide as all
        // of them.
        const Rect row{p.x + columns.first, p.y + i, columns.last - columns.first + 1, 1};
        if (!drawn.empty() && drawn.back().y + drawn.back().h == row.y) {
            Rect& r = drawn.back();
            const int right = std::max(r.x + r.w, row.x + row.w);
            r.x = std::min(r.x, row.x);
            r.w = right - r.x;
            ++r.h;
        } else {
            drawn.push_back(row);
        }
    }
    std::fill(changed_.begin(), changed_.end(), Span{});
    if (everything) return {{0, 0, size.w, size.h}};
    return drawn;
}

}  // namespace host
