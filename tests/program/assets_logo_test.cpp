// The committed logo picture and emblem table: the rules of their formats,
// and that their generators rebuild them byte for byte from the sources.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "checker/pictures.h"
#include "effects/logo.h"
#include "palette_tables.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> read(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), {});
}

const fs::path kSource = RETRACE_SOURCE_DIR;

// A scratch directory for one test's generator runs.
struct Scratch {
    fs::path dir;
    Scratch() {
        dir = fs::temp_directory_path() / ("retrace-logo-" + std::to_string(getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~Scratch() { fs::remove_all(dir); }
};

int run(const std::string& tool, const fs::path& in, const fs::path& out) {
    const std::string cmd = tool + " '" + in.string() + "' '" + out.string() + "' 2>/dev/null";
    return std::system(cmd.c_str());
}

TEST(LogoAsset, KeepsTheFormatTheIntroReads) {
    const std::vector<uint8_t> t = read(kSource / "assets/logo.tga");
    checker::Report report("assets/logo.tga");
    checker::check_logo(t, report);
    for (const checker::Message& m : report.messages()) ADD_FAILURE() << checker::format(m);
    ASSERT_FALSE(report.has_errors());
    std::vector<int> uses(256);
    for (size_t k = 786; k < t.size(); ++k) ++uses[t[k]];
    for (int v = 1; v <= 14; ++v) EXPECT_GT(uses[v], 0) << "shade " << v << " unused";
}

// So the picture looks in a viewer as it does in the intro.
TEST(LogoAsset, ColourMapHoldsTheColoursTheIntroShows) {
    const std::vector<uint8_t> t = read(kSource / "assets/logo.tga");
    ASSERT_EQ(t.size(), 34706u);
    const std::vector<uint8_t>& stored = palette_tables::all()[5].initial;  // LogoColours
    ASSERT_EQ(stored.size(), 96u);
    for (int v = 0; v < 256; ++v)
        for (int c = 0; c < 3; ++c) {
            const int dac = v < 32 ? stored[v * 3 + c] * 4 : 0;
            ASSERT_EQ(t[18 + v * 3 + (2 - c)], (dac << 2) | (dac >> 4)) << "entry " << v << " component " << c;
        }
}

TEST(LogoAsset, RegeneratesFromItsMask) {
    Scratch s;
    ASSERT_EQ(run(RETRACE_MAKE_LOGO, kSource / "assets/logo_mask.txt", s.dir / "logo.tga"), 0);
    EXPECT_EQ(read(s.dir / "logo.tga"), read(kSource / "assets/logo.tga"));
}

// The mask is the font's rendering as it stands (unhinted FreeType, no
// touching up by hand); should it ever be retouched, this check goes.
TEST(LogoAsset, MaskComesFromTheFont) {
#ifdef RETRACE_MAKE_LOGO_MASK
    if (!fs::exists(RETRACE_LOGO_FONT)) GTEST_SKIP() << RETRACE_LOGO_FONT << " is not installed";
    Scratch s;
    const std::string tool = std::string(RETRACE_MAKE_LOGO_MASK) + " '" + RETRACE_LOGO_FONT + "'";
    ASSERT_EQ(std::system((tool + " '" + (s.dir / "mask.txt").string() + "'").c_str()), 0);
    EXPECT_EQ(read(s.dir / "mask.txt"), read(kSource / "assets/logo_mask.txt"));
#else
    GTEST_SKIP() << "built without FreeType";
#endif
}

TEST(LogoAsset, GeneratorRefusesMasksThatBreakTheRules) {
    Scratch s;
    std::ifstream f(kSource / "assets/logo_mask.txt");
    std::vector<std::string> lines;
    for (std::string l; std::getline(f, l);)
        if (l.empty() || l[0] != ';') lines.push_back(l);
    ASSERT_EQ(lines.size(), 106u);
    auto write = [&](const std::vector<std::string>& ls) {
        std::ofstream o(s.dir / "mask.txt");
        for (const auto& l : ls) o << l << '\n';
    };
    struct Case {
        const char* what;
        int row, column;
    };
    // Ink whose outline would reach row 0-2, column 0-2 or 295 on.
    for (const Case c : {Case{"top", 2, 150}, Case{"left", 50, 1}, Case{"right", 50, 300}, Case{"bottom", 104, 150}}) {
        std::vector<std::string> ls = lines;
        ls[c.row][c.column] = '#';
        write(ls);
        EXPECT_NE(run(RETRACE_MAKE_LOGO, s.dir / "mask.txt", s.dir / "out.tga"), 0) << c.what;
    }
    std::vector<std::string> short_rows(lines.begin(), lines.end() - 1);
    write(short_rows);
    EXPECT_NE(run(RETRACE_MAKE_LOGO, s.dir / "mask.txt", s.dir / "out.tga"), 0) << "105 rows";
    std::vector<std::string> odd = lines;
    odd[40][40] = 'x';
    write(odd);
    EXPECT_NE(run(RETRACE_MAKE_LOGO, s.dir / "mask.txt", s.dir / "out.tga"), 0) << "a stray character";
}

TEST(EmblemAsset, UsesItsIndicesDarkOnTopBrightBelow) {
    const std::vector<uint8_t> image = read(kSource / "assets/emblem.bin");
    ASSERT_EQ(image.size(), size_t(kEmblemWidth * kEmblemHeight));
    for (int y = 0; y < kEmblemHeight; ++y) {
        EXPECT_EQ(image[size_t(y * kEmblemWidth + kEmblemWidth - 1)], 0) << "last column of row " << y;
        for (int x = 0; x < kEmblemWidth; ++x) {
            const int v = image[size_t(y * kEmblemWidth + x)];
            ASSERT_TRUE(v == 0 || (v >= 169 && v <= 174)) << x << ", " << y << ": " << v;
            if (v && y == 0) {
                EXPECT_GE(v, 173) << "top row is the darkest";
            }
            if (v && y == kEmblemHeight - 1) {
                EXPECT_LE(v, 171) << "bottom row is the brightest";
            }
        }
    }
}

TEST(EmblemAsset, RegeneratesFromItsDrawing) {
    Scratch s;
    ASSERT_EQ(run(RETRACE_MAKE_EMBLEM, kSource / "assets/emblem.txt", s.dir / "emblem.bin"), 0);
    EXPECT_EQ(read(s.dir / "emblem.bin"), read(kSource / "assets/emblem.bin"));
    // A drawing whose last column is not background is refused.
    std::ifstream f(kSource / "assets/emblem.txt");
    std::string text((std::istreambuf_iterator<char>(f)), {});
    const size_t last = text.rfind(".\n");
    ASSERT_NE(last, std::string::npos);
    text[last] = '1';
    std::ofstream(s.dir / "bad.txt") << text;
    EXPECT_NE(run(RETRACE_MAKE_EMBLEM, s.dir / "bad.txt", s.dir / "out.bin"), 0);
}

}  // namespace
