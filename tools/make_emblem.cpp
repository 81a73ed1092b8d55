// Turns the emblem's ASCII art into the pixels the program draws
// (assets/emblem.bin, 24 x 5 palette indices, top row first):
//   make_emblem EMBLEM.txt OUT.bin          write the pixels
//   make_emblem --check EMBLEM.txt FILE.bin exit 1 unless FILE has exactly those bytes
// The rules are the asset checker's (checker::emblem_pixels), as for
// `retrace --assets DIR` with DIR/emblem.txt.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "checker/pictures.h"
#include "tool_io.h"

int main(int argc, char** argv) {
    const tool::CheckedCommand command = tool::parse_checked_command("make_emblem", "EMBLEM.txt FILE.bin", argc, argv);
    std::ifstream in(command.source, std::ios::binary);
    if (!in) tool::fail(command.tool, "cannot read " + command.source);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    checker::Report report(command.source);
    const std::vector<uint8_t> pixels = checker::emblem_pixels(text, report);
    for (const checker::Message& m : report.messages()) std::fprintf(stderr, "%s\n", checker::format(m).c_str());
    if (report.has_errors()) return 1;
    return tool::finish(command, pixels);
}
