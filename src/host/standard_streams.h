// Standard input, output and error as a run relies on them.
//
// A process started with one of descriptors 0-2 closed (`2>&-` in a shell,
// a daemon's child) would hand that number to the next file or socket it
// opens: messages then land in an output file or in the X server's stream.
// Opening /dev/null on each closed one first, before anything else opens a
// descriptor, keeps every message where it belongs (nowhere).
#pragma once

#include <cstddef>

namespace host {

// Opens /dev/null on each of descriptors 0-2 that is closed. The first thing
// main does.
void open_closed_standard_descriptors();

// Writes `text` to standard output at once (the program's DOS output, the
// help); a failure's reason is kept for finish_standard_output.
void write_standard_output(const char* text, size_t size);

// After a command has written to standard output: `code` when everything
// reached it, else kHostFailureExit after saying why on stderr (a full disk
// under `retrace --help > file` is a failure, as for any command-line tool).
int finish_standard_output(int code);

}  // namespace host
