// retrace --write-exe: the built-in assets give the built RETRACE.EXE byte
// for byte; a set too large for the program is refused with what is over
// and by how much. retrace --write-page: the set in the page's head, its
// first look drawn with it, and where it looks for the page. (That a written program with other assets shows the
// host's frames in DOSBox is tests/dos/test_written_exe.py.)
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/maker/asset_dir.h"
#include "host/maker/write_page.h"
#include "maker/exe_image.h"
#include "subprocess.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

const std::string kBuiltExe = RETRACE_BINARY_DIR "/dos/RETRACE.EXE";

std::string grouped(uint32_t n) {
    std::string s = std::to_string(n);
    for (int at = int(s.size()) - 3; at > 0; at -= 3) s.insert(size_t(at), ",");
    return s;
}

TEST(WriteExe, TheBuiltInAssetsGiveTheBuiltProgram) {
    if (!maker::dos_image()) GTEST_SKIP() << "built without the DOS program";
    TempDir dir;
    const ChildResult r = run_retrace({"--write-exe", dir / "RETRACE.EXE"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string written = read_file(dir / "RETRACE.EXE");
    ASSERT_FALSE(written.empty());
    EXPECT_TRUE(written == read_file(kBuiltExe)) << "not the built RETRACE.EXE";
    // The same through --assets with the built-in files as a set.
    const ChildResult again = run_retrace({"--assets", RETRACE_SOURCE_DIR "/assets", "--write-exe", dir / "AGAIN.EXE"});
    ASSERT_EQ(again.exit_code, 0) << again.err;
    EXPECT_TRUE(read_file(dir / "AGAIN.EXE") == written);
}

TEST(WriteExe, RefusesATooLargeSetWithTheNumbers) {
    if (!maker::dos_image()) GTEST_SKIP() << "built without the DOS program";
    TempDir dir;
    fs::create_directories(dir / "set");
    std::ofstream(dir / "set/scroll.txt", std::ios::binary) << std::string(70000, 'a') << 'Z';
    const ChildResult r = run_retrace({"--assets", dir / "set", "--write-exe", dir / "RETRACE.EXE"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("/set/scroll.txt: the text is 70001 bytes, 4466 more than the scroller's 65535"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(dir / "RETRACE.EXE"));
}

// The limits themselves, on the built image and on made-up ones: a blob
// past its 64 KB segment, and an image past the memory it is given.
TEST(WriteExe, SaysWhatIsOverAndByHowMuch) {
    const maker::DosImage* built = maker::dos_image();
    if (!built) GTEST_SKIP() << "built without the DOS program";
    const checker::Blobs blobs = host::built_in_blobs();
    EXPECT_EQ(maker::exe_misfit(blobs, *built), "");
    checker::Blobs big = blobs;
    big[size_t(hw::blob::MusicModule)].resize(70000);
    EXPECT_EQ(maker::exe_misfit(big, *built),
              "music.hsc is 70,000 bytes, 4,465 bytes more than its segment holds (65,535 bytes)");
    // A program whose near group leaves one paragraph too few for the blobs.
    uint32_t need = 0;
    for (const std::vector<uint8_t>& b : blobs) need += uint32_t((b.size() + 15) / 16 * 16);
    maker::DosImage fat = *built;
    fat.stack_top = maker::kFreeConventionalBytes - maker::kPspBytes - (need - 16);
    EXPECT_EQ(maker::blob_room(fat), need - 16);
    EXPECT_EQ(maker::exe_misfit(blobs, fat),
              "the assets take " + grouped(need) + " bytes of memory with their padding, 16 bytes more than the " +
                  grouped(need - 16) +
                  " bytes a 386 with 640 KB leaves them (589,824 bytes free for the program, "
                  "less " +
                  grouped(fat.stack_top + 256) + " bytes for its PSP, code, data and stack)");
}

// --write-page puts the blobs that differ from the built-in ones into the
// page's head, once (a written page written again keeps only the new set).
// That the page plays them is tests/web/page_test.py's WrittenPage.
TEST(WritePage, CarriesTheBlobsThatDifferInItsHead) {
    const checker::Blobs built_in = host::built_in_blobs();
    // The page's own script names the element too: only the head's counts.
    const std::string page =
        "<html><head><title>t</title></head><body><script>const e = '<script "
        "id=\"retrace-assets\" type=\"application/json\">'; x</script></body></html>";
    EXPECT_EQ(host::page_with_assets(page, built_in, built_in), page);
    checker::Blobs set = built_in;
    set[size_t(hw::blob::ScrollText)] = {'h', 'i', ' ', 'Z'};  // "aGkgWg==" in base64
    const std::string written = host::page_with_assets(page, set, built_in);
    EXPECT_EQ(written,
              "<html><head><title>t</title><script id=\"retrace-assets\" type=\"application/json\">"
              "{\"blobs\":{\"3\":\"aGkgWg==\"}}</script>\n</head>" +
                  page.substr(page.find("<body>")));
    set[size_t(hw::blob::ScrollText)] = {'o', 'k', 'Z'};
    const std::string again = host::page_with_assets(written, set, built_in);
    EXPECT_NE(again.find("{\"3\":\"b2ta\"}"), std::string::npos) << again;
    EXPECT_EQ(again.find("aGkgWg=="), std::string::npos) << again;
    EXPECT_EQ(host::page_with_assets(written, built_in, built_in), page);
    // With the set's pages' source ("> hi" is "PiBoaQ==").
    EXPECT_NE(host::page_with_assets(page, set, built_in, "> hi").find("},\"pagesSource\":\"PiBoaQ==\"}</script>"),
              std::string::npos);
}

std::string from_base64(const std::string& text) {
    static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    uint32_t bits = 0;
    int have = 0;
    for (char c : text) {
        const size_t d = digits.find(c);
        if (d == std::string::npos) break;  // the padding
        bits = bits << 6 | uint32_t(d);
        if ((have += 6) >= 8) out += char(bits >> (have -= 8) & 0xFF);
    }
    return out;
}

// The PNG a page's first look shows (its still frame), "" when none.
std::string poster_png(const std::string& page) {
    const std::string start = "<img id=\"poster\" src=\"data:image/png;base64,";
    const size_t from = page.find(start);
    if (from == std::string::npos) return "";
    const size_t at = from + start.size();
    return from_base64(page.substr(at, page.find('"', at) - at));
}

// The first look of a written page is the frame the page names (its
// data-frame) with the set it carries, the very PNG `retrace --frames N
// --png` writes with that set, whatever the page it started from showed:
// the build draws its own page's so (from a page without it), --write-page a
// set's. (That the page shows it, pixel for pixel, is tests/web/page_test.py.)
TEST(WritePage, DrawsItsFirstLookWithTheSetItCarries) {
    TempDir dir;
    {
        std::ofstream(dir / "start.html") << "<html><head></head><body><img id=\"poster\" src=\"\" "
                                             "data-frame=\"500\" alt=\"\" hidden></body></html>";
    }
    ChildOptions o;
    o.env["RETRACE_PAGE"] = dir / "start.html";
    struct Case {
        const char* name;
        std::vector<std::string> assets;
    };
    std::string shown[2];
    const Case cases[] = {{"built-in", {}}, {"set", {"--assets", RETRACE_SOURCE_DIR "/tests/maker/set"}}};
    for (size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(cases[k].name);
        const std::string name = cases[k].name;
        std::vector<std::string> args = cases[k].assets;
        args.insert(args.end(), {"--write-page", dir / (name + ".html")});
        const ChildResult written = run_retrace(args, o);
        ASSERT_EQ(written.exit_code, 0) << written.err;
        args = cases[k].assets;
        args.insert(args.end(), {"--no-sound", "--frames", "500", "--png", dir / name});
        ASSERT_EQ(run_retrace(args).exit_code, 0);
        shown[k] = poster_png(read_file(dir / (name + ".html")));
        ASSERT_FALSE(shown[k].empty()) << "no still frame";
        EXPECT_TRUE(shown[k] == read_file(dir / (name + "/frame-000500.png"))) << "not frame 500";
        // Written again from the written page, it shows the same.
        ChildOptions again = o;
        again.env["RETRACE_PAGE"] = dir / (name + ".html");
        ASSERT_EQ(run_retrace({"--write-page", dir / "again.html"}, again).exit_code, 0);
        EXPECT_TRUE(poster_png(read_file(dir / "again.html")) == read_file(dir / "built-in/frame-000500.png"))
            << "the page written again with the built-in set shows the built-in frame";
    }
    EXPECT_NE(shown[0], shown[1]) << "the set's frame 500 is not the built-in one";
    // The frame is drawn in TMPDIR: one that cannot take it fails the write,
    // saying so, and leaves no page.
    ChildOptions no_room = o;
    no_room.env["TMPDIR"] = dir / "none";
    const ChildResult r = run_retrace({"--write-page", dir / "no-room.html"}, no_room);
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(r.err.find("cannot create a temporary folder in " + (dir / "none")), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "no-room.html"));
}

// The files the page's footer links by a plain name (the emulator's source
// and notice) go beside the written page, from beside the page it started
// from: a link with a folder part or to elsewhere is not followed, a file
// already there is kept (and said when it differs), a linked file not found
// is said; the page is written all the same.
TEST(WritePage, PutsTheFilesItsFooterLinksBesideIt) {
    TempDir dir;
    fs::create_directories(dir / "from");
    fs::create_directories(dir / "to");
    {
        std::ofstream(dir / "from/start.html")
            << "<html><head></head><body><a href=\"body.txt\">x</a><footer id=\"licence\">"
               "<a href=\"source.tar.xz\">s</a> (<a href=\"NOTICE.txt\">n</a>, <a href=\"missing.txt\">m</a>, "
               "<a href=\"https://example.org/licence.html\">l</a>, <a href=\"../secret.txt\">e</a>)"
               "</footer></body></html>";
        std::ofstream(dir / "from/source.tar.xz") << "the source";
        std::ofstream(dir / "from/NOTICE.txt") << "the notice";
        std::ofstream(dir / "from/body.txt") << "not the footer's";
        std::ofstream(dir / "secret.txt") << "elsewhere";
        std::ofstream(dir / "to/NOTICE.txt") << "the user's own";
    }
    ChildOptions o;
    o.env["RETRACE_PAGE"] = dir / "from/start.html";
    const ChildResult r = run_retrace({"--write-page", dir / "to/page.html"}, o);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir / "to/page.html"));
    EXPECT_EQ(read_file(dir / "to/source.tar.xz"), "the source");
    EXPECT_EQ(read_file(dir / "to/NOTICE.txt"), "the user's own");
    EXPECT_NE(r.err.find("kept the " + (dir / "to/NOTICE.txt") + " that was there"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the page links missing.txt, which is not beside"), std::string::npos) << r.err;
    for (const char* name : {"body.txt", "secret.txt", "licence.html"})
        EXPECT_FALSE(fs::exists(dir / (std::string("to/") + name))) << name;
    // Written again beside the same files, it says nothing more of them.
    const ChildResult again = run_retrace({"--write-page", dir / "to/page.html"}, o);
    ASSERT_EQ(again.exit_code, 0) << again.err;
    EXPECT_EQ(again.err.find("source.tar.xz"), std::string::npos) << again.err;
}

// Without a page to start from it says where it looked and what to set:
// $RETRACE_PAGE when given, else beside the program (a build folder's
// web/index.html) and where an install puts the page.
TEST(WritePage, SaysWhereThePageIsMissing) {
    TempDir dir;
    ChildOptions o;
    o.env["RETRACE_PAGE"] = dir / "none.html";
    const ChildResult r = run_retrace({"--write-page", dir / "page.html"}, o);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("no page to start from at " + (dir / "none.html") + " ("), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "page.html"));
    // A copy of the program in a folder of its own has neither.
    fs::create_directories(dir / "bin");
    fs::copy_file(retrace_binary(), dir / "bin/retrace");
    const int status = std::system(("env -u RETRACE_PAGE '" + (dir / "bin/retrace") + "' --write-page '" +
                                    (dir / "page.html") + "' 2> '" + (dir / "err") + "'")
                                       .c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    const std::string err = read_file(dir / "err");
    EXPECT_NE(err.find("no page to start from at " + (dir / "bin/web/index.html") + " nor at " +
                       (dir / "share/retrace/templates/retrace.html") + " ("),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("RETRACE_PAGE=FILE"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(dir / "page.html"));
}

}  // namespace
