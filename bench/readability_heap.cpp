// Benchmark (not a test): the heap the scroll text's readability check takes,
// in the page's module or natively. Checks each text given with the colours
// given (the asset checker's rules, the readability warnings included) and
// prints how much the heap grew to (mallinfo's arena: what the allocator took
// from the system, never given back here) and the warnings.
//
// In the page's 16 MB, compiled as the page compiles the checker:
//   em++ -O2 -std=c++20 -Isrc -Isrc/program bench/readability_heap.cpp src/checker/*.cpp
//     -sINITIAL_MEMORY=16MB -sALLOW_MEMORY_GROWTH=0 -sNODERAWFS=1 -sSINGLE_FILE=1
//     -sENVIRONMENT=node -o build/readability_heap.js   (one command)
//   node build/readability_heap.js assets/colours.txt assets/scroll.txt [more texts]
// (with NODE_PATH and EM_CACHE as tools/dev sets them for the page). Natively, the same with g++
// and `/usr/bin/time -v`.
#include <malloc.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "checker/colours.h"
#include "checker/scroll_text.h"

namespace {

std::string read(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: readability_heap COLOURS.TXT SCROLL.TXT...\n");
        return 2;
    }
    checker::Report colours_report(argv[1]);
    const std::vector<uint8_t> tables = checker::colour_tables(read(argv[1]), colours_report);
    if (tables.empty()) {
        std::fprintf(stderr, "%s: not a colour table\n", argv[1]);
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        const std::string text = read(argv[i]);
        checker::Report report(argv[i]);
        checker::check_scroll_text(text, report, &tables);
#ifdef __EMSCRIPTEN__
        const size_t heap = size_t(mallinfo().arena);
#else
        const size_t heap = mallinfo2().arena;
#endif
        std::printf("%s: %zu bytes, %zu messages; the heap grew to %zu bytes\n", argv[i], text.size(),
                    report.messages().size(), heap);
        for (const checker::Message& m : report.messages()) std::printf("  %s\n", checker::format(m).c_str());
    }
}
