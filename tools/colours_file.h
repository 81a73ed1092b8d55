// The colour tables of an assets folder's colours.txt, read by the asset
// checker's rules, for the generators whose pictures carry a colour map of
// the intro's colours (so that a viewer shows what the intro shows).
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "checker/colours.h"
#include "tool_io.h"

namespace tool {

// The ColourTables blob (control/colour_tables.h) of the colours.txt in the
// folder of `beside`; stops the tool with the checker's messages when the
// file breaks a rule.
inline std::vector<uint8_t> colour_tables_beside(const std::string& tool, const std::string& beside) {
    const std::string path = (std::filesystem::path(beside).parent_path() / "colours.txt").string();
    std::ifstream in(path, std::ios::binary);
    if (!in) fail(tool, "cannot read " + path);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    checker::Report report(path);
    std::vector<uint8_t> tables = checker::colour_tables(text, report);
    for (const checker::Message& m : report.messages()) std::fprintf(stderr, "%s\n", checker::format(m).c_str());
    if (report.has_errors()) std::exit(1);
    return tables;
}

}  // namespace tool
