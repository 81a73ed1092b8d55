// The emulated PC's DOS, as host handlers reached through the vector table:
//   INT 20h  terminate
//   INT 21h  09h print string, 0Ch flush keyboard buffer, 25h set vector,
//            35h get vector, 4Ah resize memory block, 4Ch terminate
//   INT 22h-24h, 2Eh, 2Fh  DOS's own entries: return
// and the loader's part: the program segment prefix of the program it runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "cpu.h"

namespace pc {

class Machine;

constexpr uint16_t kDosSegment = 0x0070;  // DOS's handlers
constexpr uint16_t kPspSegment = 0x1000;  // where DOS loads the program

// Thrown through the program when it terminates (INT 20h, function 4Ch).
struct ProgramExit {
    int code;
};

class Dos {
public:
    explicit Dos(Machine& m);

    void install();
    // The program segment prefix as DOS builds it for a program it starts:
    // INT 20h at 0, the command tail (at most 126 bytes, then 0Dh) at 80h/81h.
    void build_psp(const std::string& command_tail);

    // The memory block function 4Ah last left the program (paragraphs).
    uint16_t program_block_paragraphs() const { return program_block_paragraphs_; }

    // Standard output: what the program prints (by default the host's stdout).
    std::function<void(const char* text, size_t length)> on_stdout;

private:
    void services(Registers& r);
    void print_string(Registers& r);
    void resize_block(Registers& r);

    Machine& m_;
    uint16_t program_block_paragraphs_ = 0;
};

}  // namespace pc
