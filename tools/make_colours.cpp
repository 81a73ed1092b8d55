// Turns the intro's colours (assets/colours.txt) into the ColourTables blob
// the program copies them from (assets/colours.bin, 4-bit red, green, blue,
// table after table as control/colour_tables.h lays them out):
//   make_colours COLOURS.txt OUT.bin          write the tables
//   make_colours --check COLOURS.txt FILE.bin exit 1 unless FILE has exactly those bytes
// The rules are the asset checker's (checker::colour_tables), as for
// `retrace --assets DIR` with DIR/colours.txt.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "checker/colours.h"
#include "tool_io.h"

int main(int argc, char** argv) {
    const tool::CheckedCommand command =
        tool::parse_checked_command("make_colours", "COLOURS.txt FILE.bin", argc, argv);
    std::ifstream in(command.source, std::ios::binary);
    if (!in) tool::fail(command.tool, "cannot read " + command.source);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    checker::Report report(command.source);
    const std::vector<uint8_t> tables = checker::colour_tables(text, report);
    for (const checker::Message& m : report.messages()) std::fprintf(stderr, "%s\n", checker::format(m).c_str());
    if (report.has_errors()) return 1;
    return tool::finish(command, tables);
}
