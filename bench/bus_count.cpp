// The bus accesses of each pass of the frame loop, as the host's emulated PC
// counts them, and what they cost on an ISA bus: `bus_count [FRAMES]` runs the
// intro with an AdLib card for FRAMES frames (default 10,000) and prints, per
// pass (from one frame's hand-over to the next, start-up's first 50 frames
// left out), the busiest pass and the
// average of
//   - video memory: single byte reads and writes, and the bytes of block
//     moves and fills (the scroller's REP MOVSD, the raster line's fill);
//   - VGA ports (3C0h-3DFh): byte writes, word writes (OUT DX, AX), and byte
//     reads other than Input Status 1 (its reads are the retrace wait, which
//     only waits), the DAC's data bytes among the writes;
//   - the AdLib's ports: writes and status reads (the reads time the waits
//     after each write: they stand for time, not for bandwidth);
// then the bus cycles of the busiest pass on a VGA with an 8-bit and with a
// 16-bit data path (a word or a block's word is one cycle there, two on an
// 8-bit card; every port access is one cycle; the AdLib's status reads left
// out), the time they take at several access rates, in milliseconds and in
// per cent of a frame (14.27 ms), and the time the busiest pass's register
// writes to the card wait. A benchmark, not a test: docs/performance.md
// shows its output.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "control/intro.h"
#include "pc/adlib.h"
#include "pc/machine.h"
#include "pc/vga_registers.h"
#include "platform/host/door.h"

namespace {

namespace vr = pc::vga_registers;

constexpr uint16_t kFirstVgaPort = 0x3C0;
constexpr uint16_t kLastVgaPort = 0x3DF;
constexpr double kFrameMs = 14.268;
// More than start-up takes (a few frames: the card's detection waits for
// two retraces).
constexpr uint64_t kStartUpFrames = 50;

// The counts, by kind, in the order of the table.
enum Kind {
    kVramReads,
    kVramWrites,
    kVramBlockBytes,
    kVgaByteWrites,
    kVgaWordWrites,
    kVgaReads,
    kDacBytes,
    kOplWrites,
    kOplReads,
    kKinds,
};
constexpr const char* kKindNames[kKinds] = {
    "video memory byte reads", "video memory byte writes",  "video memory block bytes",        "VGA port byte writes",
    "VGA port word writes",    "VGA port reads (not 3DAh)", "  of the writes: DAC data bytes", "AdLib port writes",
    "AdLib status reads",
};
using Totals = std::array<uint64_t, kKinds>;

Totals totals_of(const pc::Machine& m) {
    Totals t{};
    const pc::Vga::CpuAccesses& v = m.vga.cpu_accesses();
    t[kVramReads] = v.byte_reads;
    t[kVramWrites] = v.byte_writes;
    t[kVramBlockBytes] = v.block_bytes;
    const pc::Machine::PortAccesses& p = m.port_accesses;
    for (uint16_t port = kFirstVgaPort; port <= kLastVgaPort; ++port) {
        t[kVgaByteWrites] += p.byte_writes[port];
        t[kVgaWordWrites] += p.word_writes[port];
        if (port != vr::kInputStatus1Port) t[kVgaReads] += p.reads[port];
    }
    t[kDacBytes] = p.byte_writes[vr::kDacDataPort];
    for (uint16_t port : {pc::Adlib::kIndexPort, pc::Adlib::kDataPort}) {
        t[kOplWrites] += p.byte_writes[port] + 2 * p.word_writes[port];
        t[kOplReads] += p.reads[port];
    }
    return t;
}

// Bus cycles of a pass: a card with a 16-bit data path takes a word of a
// block, or an OUT of a word, in one cycle.
uint64_t cycles(const Totals& t, bool sixteen_bit) {
    const uint64_t blocks = sixteen_bit ? (t[kVramBlockBytes] + 1) / 2 : t[kVramBlockBytes];
    const uint64_t words = sixteen_bit ? t[kVgaWordWrites] : 2 * t[kVgaWordWrites];
    return t[kVramReads] + t[kVramWrites] + blocks + t[kVgaByteWrites] + words + t[kVgaReads] + t[kOplWrites];
}

// The card's register writes wait for the chip: 3.3 us after the index and
// 23 us after the data (the kit's status reads fill that time).
constexpr double kOplWriteWaitUs = 3.3 + 23.0;

}  // namespace

int main(int argc, char** argv) {
    const long frames = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 10000;
    if (frames <= long(kStartUpFrames)) {
        std::fprintf(stderr, "usage: bus_count [FRAMES]   (FRAMES more than %llu)\n",
                     static_cast<unsigned long long>(kStartUpFrames));
        return 2;
    }
    pc::Machine m(pc::MachineConfig{
        .sound_card = true, .sound_heard = false, .pictures_seen = false, .command_tail = " ", .opl_thread = false});
    Totals last{}, most{}, sum{};
    uint64_t most_cycles8 = 0, most_cycles16 = 0, most_opl = 0, passes = 0;
    m.on_frame = [&](const pc::Frame& f) {
        const Totals now = totals_of(m);
        // The first frames come before the loop's first pass (start-up's
        // mode sets, the card's detection, the clears and the drawing).
        if (f.number > kStartUpFrames) {
            Totals pass{};
            for (int k = 0; k < kKinds; ++k) pass[k] = now[k] - last[k];
            ++passes;
            most_cycles8 = std::max(most_cycles8, cycles(pass, false));
            most_cycles16 = std::max(most_cycles16, cycles(pass, true));
            most_opl = std::max(most_opl, pass[kOplWrites]);
            for (int k = 0; k < kKinds; ++k) {
                most[k] = std::max(most[k], pass[k]);
                sum[k] += pass[k];
            }
        }
        last = now;
        if (f.number == uint64_t(frames)) m.keyboard.receive(0x39);
    };
    {
        auto attached = std::make_unique<door::Attachment>(m);
        try {
            program_entry();
        } catch (const pc::ProgramExit&) {
        }
    }
    if (passes == 0) return 1;
    std::printf("%llu passes\n\n| access | most in a pass | average |\n|---|---:|---:|\n",
                static_cast<unsigned long long>(passes));
    for (int k = 0; k < kKinds; ++k) {
        std::printf("| %s | %llu | %.0f |\n", kKindNames[k], static_cast<unsigned long long>(most[k]),
                    double(sum[k]) / double(passes));
    }
    std::printf("\nbus cycles of the busiest pass: %llu on an 8-bit card, %llu on a 16-bit card\n\n",
                static_cast<unsigned long long>(most_cycles8), static_cast<unsigned long long>(most_cycles16));
    std::printf(
        "| accesses per us | 8-bit card: ms (%% of a frame) | 16-bit card: ms (%% of a frame) |\n"
        "|---:|---:|---:|\n");
    for (double rate : {0.5, 1.0, 2.0, 4.0}) {
        const double ms8 = double(most_cycles8) / rate / 1000.0, ms16 = double(most_cycles16) / rate / 1000.0;
        std::printf("| %.1f | %.2f (%.0f %%) | %.2f (%.0f %%) |\n", rate, ms8, 100.0 * ms8 / kFrameMs, ms16,
                    100.0 * ms16 / kFrameMs);
    }
    std::printf("\nthe card's writes in the busiest pass: %llu register writes, waiting %.2f ms\n",
                static_cast<unsigned long long>(most_opl / 2), double(most_opl / 2) * kOplWriteWaitUs / 1000.0);
    return 0;
}
