// Puts together the files the build embeds from a folder of asset files
// (cmake -DRETRACE_ASSETS=DIR), as retrace --assets DIR does at run time:
//   assemble_assets DIR BUILT_IN_DIR OUT_DIR
// Every file of DIR is checked by the asset checker (src/checker); a file DIR
// does not have is BUILT_IN_DIR's; pages_source.txt is typeset. Writes the
// files the program reads into OUT_DIR, named as in assets/; exit 1 with
// the messages when a file breaks a rule.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "checker/asset_set.h"
#include "tool_io.h"

namespace {

const char* const kTool = "assemble_assets";

bool read_file(const std::filesystem::path& path, std::string& bytes) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) tool::fail(kTool, "cannot read " + path.string());
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s DIR BUILT_IN_DIR OUT_DIR\n", kTool);
        return 2;
    }
    const std::filesystem::path dir = argv[1], built_in_dir = argv[2], out = argv[3];
    checker::Blobs built_in;
    for (const checker::AssetFile& f : checker::asset_files()) {
        std::string bytes;
        if (!read_file(built_in_dir / f.blob_file, bytes))
            tool::fail(kTool, "no " + (built_in_dir / f.blob_file).string());
        built_in[size_t(f.blob)].assign(bytes.begin(), bytes.end());
    }
    checker::AssetSet set;
    const auto read = [&](const std::string& name, std::string& bytes) { return read_file(dir / name, bytes); };
    const std::vector<checker::Message> messages = checker::build_asset_set(argv[1], read, built_in, set);
    for (const checker::Message& m : messages) std::fprintf(stderr, "%s\n", checker::format(m).c_str());
    if (checker::has_errors(messages)) return 1;
    std::filesystem::create_directories(out);
    for (const checker::AssetFile& f : checker::asset_files())
        if (!tool::write_file(kTool, (out / f.blob_file).string(), set.blobs[size_t(f.blob)])) return 1;
    return 0;
}
