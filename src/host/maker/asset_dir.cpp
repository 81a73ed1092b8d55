/*
 * Turns a folder into a checked asset set. load_asset_dir gives build_asset_set a reader bound to
 * the folder, plus copies of the embedded files from built_in_blobs. Afterwards it compares the
 * folder's entries with the known names and prints what the check found. An unreadable file is
 * remembered outside the reader, because the reader's plain false also stands for an absent one.
 */
#include "host/maker/asset_dir.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "host/session/session.h"
#include "platform/host/blobs.h"

namespace host {

namespace {

namespace fs = std::filesystem;

// The editable sources beside the built-in files in assets/: their
// generators read them, --assets takes the files they make (but for the
// emblem and the colours, whose texts --assets reads and whose emblem.bin
// and colours.bin it makes).
const std::set<std::string> kSources = {"bigfont.txt", "smallfont.txt", "logo_mask.txt", "music_score.txt",
                                        "emblem.bin",  "colours.bin",   "README.md"};

}  // namespace

checker::Blobs built_in_blobs() {
    checker::Blobs blobs;
    for (int b = 0; b < checker::kBlobCount; ++b) {
        const door::BlobBytes bytes = door::embedded_blob(hw::blob(b));
        blobs[size_t(b)].assign(bytes.data, bytes.data + bytes.size);
    }
    return blobs;
}

bool load_asset_dir(const std::string& dir, checker::AssetSet& set) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        report_error("--assets: " + dir + " is not a folder");
        return false;
    }
    std::string label = dir;
    while (label.size() > 1 && label.back() == '/') label.pop_back();
    bool unreadable = false;
    const auto read = [&](const std::string& name, std::string& bytes) {
        const fs::path path = fs::path(dir) / name;
        if (!fs::exists(path, ec)) return false;
        std::ifstream in(path, std::ios::binary);
        // Opening a directory for reading can succeed on Linux, so the stream's state alone would
        // let a folder named like an asset pass as a file.
        if (!in || fs::is_directory(path, ec)) {
            report_error("--assets: cannot read " + path.string());
            unreadable = true;
            return false;
        }
        bytes.assign(std::istreambuf_iterator<char>(in), {});
        return true;
    };
    const std::vector<checker::Message> messages = checker::build_asset_set(label, read, built_in_blobs(), set);
    // A file of another name is most likely a misspelt one.
    std::set<std::string> known = kSources;
    known.insert(checker::kPagesSource);
    for (const checker::AssetFile& f : checker::asset_files()) known.insert(f.name);
    // With ec given, a folder that cannot be opened yields an empty loop instead of an exception.
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        if (!known.count(name))
            std::fprintf(stderr,
                         "%s/%s: warning: not a file of the intro's (those are scroll.txt, pages_source.txt, "
                         "pages.txt, logo.tga, bigfont.tga, smallfont.tga, emblem.txt, colours.txt, music.hsc); not "
                         "used\n",
                         label.c_str(), name.c_str());
    }
    for (const checker::Message& m : messages) std::fprintf(stderr, "%s\n", checker::format(m).c_str());
    return !unreadable && !checker::has_errors(messages);
}

}  // namespace host
