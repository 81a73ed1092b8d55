// What the terminal front end sends, read back by a small model of a
// terminal (cursor moves, 24-bit colours, blanks and block characters, the
// wait to wrap after the last column): every picture arrives exactly, an
// unchanged picture costs nothing, a colour is named only when it changes,
// and the budget holds the stream to its rate.
#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "host/front_ends/terminal_cells.h"

namespace {

using host::CellColours;
using host::CellScreen;

class ModelTerminal {
public:
    ModelTerminal(int columns, int rows) : columns_(columns), rows_(rows), cells_(size_t(columns) * size_t(rows)) {}

    void feed(const std::string& s) {
        for (size_t i = 0; i < s.size();) {
            if (s[i] == '\x1b') {
                ASSERT_EQ(s[i + 1], '[') << "not a control sequence at " << i;
                size_t end = i + 2;
                while (end < s.size() && (std::isdigit(static_cast<unsigned char>(s[end])) || s[end] == ';')) ++end;
                ASSERT_LT(end, s.size());
                control(s.substr(i + 2, end - i - 2), s[end]);
                i = end + 1;
            } else if (s[i] == ' ') {
                print({bg_, bg_});
                ++i;
            } else {
                const std::string block = s.substr(i, 3);
                if (block == "\xE2\x96\x80")
                    print({fg_, bg_});
                else if (block == "\xE2\x96\x84")
                    print({bg_, fg_});
                else if (block == "\xE2\x96\x88")
                    print({fg_, fg_});
                else
                    FAIL() << "unexpected byte " << int(static_cast<unsigned char>(s[i])) << " at " << i;
                i += 3;
            }
        }
    }

    // The w x h cells from column `left`, row `top` (0-based).
    std::vector<CellColours> area(int left, int top, int w, int h) const {
        std::vector<CellColours> out;
        for (int r = top; r < top + h; ++r)
            for (int c = left; c < left + w; ++c) out.push_back(cells_[size_t(r) * size_t(columns_) + size_t(c)]);
        return out;
    }

private:
    void control(const std::string& params, char command) {
        std::vector<int> p;
        for (size_t at = 0; at <= params.size();) {
            const size_t semi = std::min(params.find(';', at), params.size());
            p.push_back(semi > at ? std::stoi(params.substr(at, semi - at)) : 0);
            at = semi + 1;
        }
        if (command == 'H') {
            row_ = std::max(1, p[0]) - 1;
            col_ = std::max(1, p.size() > 1 ? p[1] : 1) - 1;
            wrap_pending_ = false;
        } else if (command == 'C') {
            col_ = std::min(columns_ - 1, col_ + std::max(1, p[0]));
            wrap_pending_ = false;
        } else if (command == 'm') {
            for (size_t k = 0; k < p.size(); ++k) {
                if ((p[k] == 38 || p[k] == 48) && k + 4 < p.size() && p[k + 1] == 2) {
                    const uint32_t v = uint32_t(p[k + 2]) << 16 | uint32_t(p[k + 3]) << 8 | uint32_t(p[k + 4]);
                    (p[k] == 38 ? fg_ : bg_) = v;
                    k += 4;
                } else if ((p[k] == 38 || p[k] == 48) && k + 2 < p.size() && p[k + 1] == 5 && p[k + 2] >= 16 &&
                           p[k + 2] <= 255) {
                    (p[k] == 38 ? fg_ : bg_) = host::palette_colour(p[k + 2]);
                    k += 2;
                } else {
                    ADD_FAILURE() << "unexpected colour parameter " << p[k];
                }
            }
        } else {
            ADD_FAILURE() << "unexpected control " << command;
        }
    }

    // As a VT100 does: a character in the last column leaves the cursor
    // there, and the next character goes to the start of the next row.
    void print(CellColours c) {
        if (wrap_pending_) {
            col_ = 0;
            row_ = std::min(rows_ - 1, row_ + 1);
            wrap_pending_ = false;
        }
        cells_[size_t(row_) * size_t(columns_) + size_t(col_)] = c;
        if (col_ == columns_ - 1)
            wrap_pending_ = true;
        else
            ++col_;
    }

    int columns_, rows_;
    std::vector<CellColours> cells_;
    int row_ = 0, col_ = 0;
    bool wrap_pending_ = false;
    uint32_t fg_ = 0, bg_ = 0;
};

// A picture of two-colour cells from a small set of colours, so that
// neighbours often share a colour, a cell often has one colour, and a cell
// often has its neighbour's colours the other way round.
std::vector<CellColours> picture(int w, int h, uint32_t seed) {
    static constexpr uint32_t kColours[] = {0x000000, 0xFFFFFF, 0x102030, 0x00FF00, 0x7F007F};
    std::vector<CellColours> cells(size_t(w) * size_t(h));
    uint32_t x = seed * 2654435761u + 1;
    for (CellColours& c : cells) {
        x = x * 1103515245u + 12345u;
        c.top = kColours[(x >> 16) % 5];
        c.bottom = (x >> 8) % 3 == 0 ? c.top : kColours[(x >> 24) % 5];
    }
    return cells;
}

struct Placement {
    int columns, rows, left, top, width, height;
};

class CellScreenIn : public testing::TestWithParam<Placement> {};

TEST_P(CellScreenIn, EveryPictureArrivesExactly) {
    const Placement p = GetParam();
    ModelTerminal terminal(p.columns, p.rows);
    CellScreen screen;
    screen.reset(p.left, p.top, p.width, p.height);
    std::vector<CellColours> cells = picture(p.width, p.height, 1);
    for (uint32_t n = 2; n < 12; ++n) {
        std::string out;
        screen.update(cells, out);
        terminal.feed(out);
        ASSERT_EQ(terminal.area(p.left, p.top, p.width, p.height), cells) << "picture " << n - 1;
        // The next picture changes a few cells here and there, or all.
        const std::vector<CellColours> next = picture(p.width, p.height, n);
        for (size_t i = 0; i < cells.size(); ++i)
            if (n % 4 == 0 || (i * 7 + n) % 5 == 0) cells[i] = next[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Placements, CellScreenIn,
                         testing::Values(Placement{20, 6, 3, 1, 12, 4},    // in the middle
                                         Placement{16, 5, 4, 0, 12, 5},    // up to the last column
                                         Placement{12, 4, 0, 0, 12, 4}));  // the whole terminal

TEST(CellScreen, EveryPictureArrivesExactlyIn256Colours) {
    // The picture in colours the palette has (as the terminal front end
    // hands them over), sent as palette indices.
    ModelTerminal terminal(20, 6);
    CellScreen screen(host::ColourDepth::palette_256);
    screen.reset(3, 1, 12, 4);
    for (uint32_t n = 1; n < 6; ++n) {
        std::vector<CellColours> cells = picture(12, 4, n);
        for (CellColours& c : cells)
            c = {host::palette_colour(host::palette_index(c.top)), host::palette_colour(host::palette_index(c.bottom))};
        std::string out;
        screen.update(cells, out);
        EXPECT_EQ(out.find(";2;"), std::string::npos) << "a 24-bit code";
        terminal.feed(out);
        ASSERT_EQ(terminal.area(3, 1, 12, 4), cells) << "picture " << n;
    }
}

TEST(Palette256, NearestIndexAndItsColour) {
    struct Case {
        uint32_t rgb;
        int index;
    };
    for (const Case c :
         {Case{0x000000, 16}, Case{0xFFFFFF, 231}, Case{0xFF0000, 196}, Case{0x5F87AF, 67}, Case{0x808080, 244},
          Case{0x080808, 232}, Case{0xEEEEEE, 255}, Case{0x7F0000, 88}, Case{0x203040, 236}})
        EXPECT_EQ(host::palette_index(c.rgb), c.index) << std::hex << c.rgb;
    // Every colour of the cube and the grey ramp is its own nearest.
    for (int i = 16; i < 256; ++i) EXPECT_EQ(host::palette_index(host::palette_colour(i)), i);
}

TEST(Palette256, ColourDepthFromColorterm) {
    using host::ColourDepth;
    EXPECT_EQ(host::colour_depth("truecolor"), ColourDepth::true_colour);
    EXPECT_EQ(host::colour_depth("24bit"), ColourDepth::true_colour);
    for (const char* other : {static_cast<const char*>(nullptr), "", "yes", "256", "Truecolour"})
        EXPECT_EQ(host::colour_depth(other), ColourDepth::palette_256) << (other ? other : "(unset)");
}

// A cell's colours from the pixels under its halves: ink keeps its colour,
// background stays background, sparse light is spread.
struct CellCase {
    const char* what;
    std::vector<uint32_t> upper, lower;
    CellColours want;
};

constexpr uint32_t K = 0x000000, W = 0xF0F0F0, B1 = 0x2040F0, B2 = 0x4080F0;

class CellColoursFrom : public testing::TestWithParam<CellCase> {};

TEST_P(CellColoursFrom, Pixels) {
    const CellCase& c = GetParam();
    EXPECT_EQ(host::cell_colours(c.upper, c.lower), c.want) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CellColoursFrom,
    testing::Values(
        CellCase{"one colour", {B1, B1, B1, B1}, {B1, B1, B1, B1}, {B1, B1}},
        CellCase{"a vertical stroke in the upper half", {W, K, W, K, W, K}, {K, K, K, K, K, K}, {W, K}},
        CellCase{"a horizontal stroke, one row of four", {W, W, K, K, K, K, K, K}, {K, K, K, K, K, K, K, K}, {W, K}},
        CellCase{"shaded ink: the mean of its own pixels, not of the background",
                 {B1, B2, K, K},
                 {K, K, K, K},
                 {0x3060F0, K}},
        CellCase{"a gap in a letter stays background", {W, W, W, W}, {W, W, K, K}, {W, K}},
        CellCase{"a dot: spread over its half", {W, K, K, K, K, K, K, K}, {K, K, K, K, K, K, K, K}, {0x1E1E1E, K}}),
    [](const testing::TestParamInfo<CellCase>& info) { return "case" + std::to_string(info.index); });

TEST(CellScreen, SendsNothingForAnUnchangedPictureAndOnlyWhatChanged) {
    CellScreen screen;
    screen.reset(2, 1, 30, 8);
    std::vector<CellColours> cells = picture(30, 8, 7);
    std::string out;
    screen.update(cells, out);
    EXPECT_FALSE(out.empty());
    out.clear();
    screen.update(cells, out);
    EXPECT_EQ(out, "");
    // One cell changes: one move, its colours, one character.
    cells[5 * 30 + 17] = {0x123456, 0x654321};
    screen.update(cells, out);
    EXPECT_EQ(out, "\x1b[7;20H\x1b[38;2;18;52;86;48;2;101;67;33m\xE2\x96\x80");
}

TEST(CellScreen, NamesAColourOnlyWhenItChanges) {
    // A row of one colour pair, then a row of the pair swapped, then a row
    // of the lower colour only: one colour code in all.
    CellScreen screen;
    screen.reset(0, 0, 10, 3);
    std::vector<CellColours> cells(30);
    for (int c = 0; c < 10; ++c) {
        cells[size_t(c)] = {0xAA0000, 0x0000BB};
        cells[size_t(10 + c)] = {0x0000BB, 0xAA0000};
        cells[size_t(20 + c)] = {0x0000BB, 0x0000BB};
    }
    std::string out;
    screen.update(cells, out);
    const std::regex code("\x1b\\[[0-9;]*m");
    EXPECT_EQ(std::distance(std::sregex_iterator(out.begin(), out.end(), code), std::sregex_iterator()), 1) << out;
}

TEST(OutputBudget, HoldsTheStreamToItsRate) {
    // Ten seconds of frames that each want 20 K bytes: what is drawn stays
    // within the rate (and the one frame that overdraws it), and frames are
    // drawn all along, not only at the start.
    host::OutputBudget budget;
    const int frames = 701;  // ten seconds at 70.086 Hz
    size_t sent = 0;
    int drawn = 0, last_drawn = 0;
    for (int n = 1; n <= frames; ++n) {
        budget.frame_passed();
        if (!budget.may_draw()) continue;
        budget.spent(20'000);
        sent += 20'000;
        ++drawn;
        last_drawn = n;
    }
    EXPECT_LE(sent, size_t(host::OutputBudget::kBytesPerSecond) * 10 + 20'000);
    EXPECT_GE(sent, size_t(host::OutputBudget::kBytesPerSecond) * 10 - 20'000);
    EXPECT_GT(last_drawn, frames - 5);
    // A quiet picture (1 K bytes a frame) is drawn every frame.
    host::OutputBudget quiet;
    for (int n = 1; n <= frames; ++n) {
        quiet.frame_passed();
        ASSERT_TRUE(quiet.may_draw()) << "frame " << n;
        quiet.spent(1'000);
    }
}

}  // namespace
