// A set of assets: the files of a folder named as in assets/, each checked
// by its rules, with the built-in file standing in for every one the folder
// does not have. What the program gets from it are the built-in blobs'
// bytes (hw::blob), whichever files they came from.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "checker/message.h"
#include "platform/hw.h"

namespace checker {

constexpr int kBlobCount = 8;
using Blobs = std::array<std::vector<uint8_t>, kBlobCount>;

// The files a set may hold, and the blob each one gives.
struct AssetFile {
    const char* name;
    hw::blob blob;
    // Checks the file against the set's blobs so far (those of the files
    // before it); gives the blob's bytes (the file's own but for the emblem
    // and the colours, whose texts give their tables).
    std::vector<uint8_t> (*check)(const std::string& bytes, const std::array<std::vector<uint8_t>, kBlobCount>& set,
                                  Report& report);
    // The blob's file in assets/ and in a build (emblem.bin beside
    // emblem.txt, colours.bin beside colours.txt).
    const char* blob_file;
};
// colours.txt, scroll.txt, pages.txt, logo.tga, bigfont.tga, smallfont.tga,
// emblem.txt, music.hsc; and
// pages_source.txt, which is typeset into the page text (and wins over a
// pages.txt beside it, with a warning unless that holds the same pages).
const std::vector<AssetFile>& asset_files();
constexpr const char* kPagesSource = "pages_source.txt";

// Reads a file of the set by its name: false when the set has none.
using ReadAsset = std::function<bool(const std::string& name, std::string& bytes)>;

struct AssetSet {
    Blobs blobs;
    // Which file each blob came from ("" for the built-in one).
    std::array<std::string, kBlobCount> from;
};

// Builds the set: `label` names the folder in messages ("DIR/scroll.txt").
// The result holds every message; the set is usable when none is an error.
std::vector<Message> build_asset_set(const std::string& label, const ReadAsset& read, const Blobs& built_in,
                                     AssetSet& set);

bool has_errors(const std::vector<Message>& messages);

}  // namespace checker
