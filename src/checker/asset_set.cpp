/*
 * Builds a complete set of asset blobs by laying the files a caller's reader finds over the
 * built-in ones. The table gives each file its blob and a check that turns the file's text into
 * blob bytes; the builder walks it in order, passing the set as filled so far, so a later check
 * sees what an earlier file put there. Messages are gathered across all files, and an error in one
 * doesn't stop the rest.
 */
#include "checker/asset_set.h"

#include "checker/colours.h"
#include "checker/module.h"
#include "checker/pages.h"
#include "checker/pictures.h"
#include "checker/scroll_text.h"

namespace checker {

namespace {

std::vector<uint8_t> bytes_of(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// How the text reads depends on the colours its codes fade to.
std::vector<uint8_t> check_scroll(const std::string& b, const Blobs& set, Report& r) {
    // These are the tables of the caller's own colours.txt if one was taken, else the built-in
    // ones.
    check_scroll_text(b, r, &set[size_t(hw::blob::ColourTables)]);
    return bytes_of(b);
}
std::vector<uint8_t> check_pages(const std::string& b, const Blobs&, Report& r) {
    check_page_text(b, r);
    return bytes_of(b);
}
// The pictures and the module are checked as bytes and are their own blob.
template <void (*Check)(const std::vector<uint8_t>&, Report&)>
std::vector<uint8_t> check_bytes(const std::string& b, const Blobs&, Report& r) {
    // The checker only reports, so these bytes come back even when it found errors.
    std::vector<uint8_t> bytes = bytes_of(b);
    Check(bytes, r);
    return bytes;
}
// The drawings in text give their blob.
template <std::vector<uint8_t> (*Read)(const std::string&, Report&)>
std::vector<uint8_t> from_text(const std::string& b, const Blobs&, Report& r) {
    return Read(b, r);
}

void append(std::vector<Message>& to, const Report& r) {
    to.insert(to.end(), r.messages().begin(), r.messages().end());
}

}  // namespace

const std::vector<AssetFile>& asset_files() {
    // The colours before the scroll text, whose readability depends on them;
    // the small font before the pages: their source is typeset on its ink.
    static const std::vector<AssetFile> files = {
        {"colours.txt", hw::blob::ColourTables, from_text<colour_tables>, "colours.bin"},
        {"scroll.txt", hw::blob::ScrollText, check_scroll, "scroll.txt"},
        {"smallfont.tga", hw::blob::SmallFont, check_bytes<check_small_font>, "smallfont.tga"},
        {"pages.txt", hw::blob::PageText, check_pages, "pages.txt"},
        {"logo.tga", hw::blob::LogoImage, check_bytes<check_logo>, "logo.tga"},
        {"bigfont.tga", hw::blob::BigFont, check_bytes<check_big_font>, "bigfont.tga"},
        {"emblem.txt", hw::blob::EmblemImage, from_text<emblem_pixels>, "emblem.bin"},
        {"music.hsc", hw::blob::MusicModule, check_bytes<check_module>, "music.hsc"},
    };
    return files;
}

// Warnings alone give false, as does an empty list.
bool has_errors(const std::vector<Message>& messages) {
    for (const Message& m : messages)
        if (m.severity == Severity::error) return true;
    return false;
}

std::vector<Message> build_asset_set(const std::string& label, const ReadAsset& read, const Blobs& built_in,
                                     AssetSet& set) {
    std::vector<Message> messages;
    set.blobs = built_in;
    // An empty origin means the blob is still the built-in one.
    set.from.fill("");
    // The label "mine" gives "mine/logo.tga"; an empty one gives "logo.tga", with no leading
    // slash.
    const std::string prefix = label.empty() ? "" : label + "/";
    for (const AssetFile& file : asset_files()) {
        std::string bytes;
        const int b = int(file.blob);
        // Once the source is read, pages.txt can't supply the blob: if typesetting fails, the
        // built-in pages stay.
        if (file.blob == hw::blob::PageText && read(kPagesSource, bytes)) {
            Report report(prefix + kPagesSource);
            const std::vector<uint8_t>& font = set.blobs[int(hw::blob::SmallFont)];
            const std::string text = typeset_pages(bytes, small_font_ink(font), report);
            std::string beside;
            if (read(file.name, beside) && !report.has_errors() && beside != text)
                report.warning_at(1, 1,
                                  std::string("typeset from here; ") + file.name +
                                      " beside it is not what this source gives, and is not used");
            append(messages, report);
            if (!report.has_errors()) {
                set.blobs[b] = bytes_of(text);
                set.from[b] = prefix + kPagesSource;
            }
            continue;
        }
        // A file that can't be read is no error: its built-in blob stays, without a message.
        if (!read(file.name, bytes)) continue;
        Report report(prefix + file.name);
        std::vector<uint8_t> blob = file.check(bytes, set.blobs, report);
        append(messages, report);
        // Both conditions count: a blob that came back with errors is still taken, so callers must
        // look at the messages before relying on the set.
        if (report.has_errors() && blob.empty()) continue;
        set.blobs[b] = std::move(blob);
        set.from[b] = prefix + file.name;
    }
    return messages;
}

}  // namespace checker
