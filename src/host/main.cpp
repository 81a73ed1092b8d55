// Temporary entry until the front ends land: a headless run of N frames.
#include <cstdio>
#include <cstdlib>

#include "control/intro.h"
#include "pc/door.h"
#include "pc/machine.h"

int main(int argc, char** argv) {
    pc::MachineConfig config;
    config.command_tail = argc > 2 ? std::string(" ") + argv[2] : "";
    config.sound_card = false;
    pc::Machine m(config);
    const uint64_t frames = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100;
    m.on_frame = [&](const pc::Frame& f) {
        if (f.number == frames) m.keyboard.receive(0x39);
    };
    pc::attach_door(&m);
    try {
        program_entry();
    } catch (const pc::ProgramExit& e) {
        return e.code;
    }
}
