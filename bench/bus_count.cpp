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

struct Totals {
    uint64_t vram_reads = 0, vram_writes = 0, vram_block_bytes = 0;
    uint64_t vga_byte_writes = 0, vga_word_writes = 0, vga_reads = 0, dac_bytes = 0;
    uint64_t opl_writes = 0, opl_reads = 0;
};

Totals totals_of(const pc::Machine& m) {
    Totals t;
    const pc::Vga::CpuAccesses& v = m.vga.cpu_accesses();
    t.vram_reads = v.byte_reads;
    t.vram_writes = v.byte_writes;
    t.vram_block_bytes = v.block_bytes;
    const pc::Machine::PortAccesses& p = m.port_accesses;
    for (uint16_t port = kFirstVgaPort; port <= kLastVgaPort; ++port) {
        t.vga_byte_writes += p.byte_writes[port];
        t.vga_word_writes += p.word_writes[port];
        if (port != vr::kInputStatus1Port) t.vga_reads += p.reads[port];
    }
    t.dac_bytes = p.byte_writes[vr::kDacDataPort];
    for (uint16_t port : {pc::Adlib::kIndexPort, pc::Adlib::kDataPort}) {
        t.opl_writes += p.byte_writes[port] + 2 * p.word_writes[port];
        t.opl_reads += p.reads[port];
    }
    return t;
}

Totals minus(const Totals& a, const Totals& b) {
    return {a.vram_reads - b.vram_reads,           a.vram_writes - b.vram_writes,
            a.vram_block_bytes - b.vram_block_bytes, a.vga_byte_writes - b.vga_byte_writes,
            a.vga_word_writes - b.vga_word_writes, a.vga_reads - b.vga_reads,
            a.dac_bytes - b.dac_bytes,             a.opl_writes - b.opl_writes,
            a.opl_reads - b.opl_reads};
}

// Bus cycles of a pass: a card with a 16-bit data path takes a word of a
// block, or an OUT of a word, in one cycle.
uint64_t cycles(const Totals& t, bool sixteen_bit) {
    const uint64_t blocks = sixteen_bit ? (t.vram_block_bytes + 1) / 2 : t.vram_block_bytes;
    const uint64_t words = sixteen_bit ? t.vga_word_writes : 2 * t.vga_word_writes;
    return t.vram_reads + t.vram_writes + blocks + t.vga_byte_writes + words + t.vga_reads + t.opl_writes;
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
    pc::Machine m(pc::MachineConfig{.sound_card = true, .sound_heard = false, .pictures_seen = false,
                                    .command_tail = " ", .opl_thread = false});
    Totals last{}, most{}, sum{};
    uint64_t most_cycles8 = 0, most_cycles16 = 0, most_opl = 0, passes = 0;
    m.on_frame = [&](const pc::Frame& f) {
        const Totals now = totals_of(m);
        // The first frames come before the loop's first pass (start-up's
        // mode sets, the card's detection, the clears and the drawing).
        if (f.number > kStartUpFrames) {
            const Totals pass = minus(now, last);
            ++passes;
            most_cycles8 = std::max(most_cycles8, cycles(pass, false));
            most_cycles16 = std::max(most_cycles16, cycles(pass, true));
            most_opl = std::max(most_opl, pass.opl_writes);
            uint64_t* const m_fields = &most.vram_reads;
            const uint64_t* const p_fields = &pass.vram_reads;
            uint64_t* const s_fields = &sum.vram_reads;
            for (size_t k = 0; k < sizeof(Totals) / sizeof(uint64_t); ++k) {
                m_fields[k] = std::max(m_fields[k], p_fields[k]);
                s_fields[k] += p_fields[k];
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
    const char* names[] = {"video memory byte reads", "video memory byte writes", "video memory block bytes",
                           "VGA port byte writes",    "VGA port word writes",     "VGA port reads (not 3DAh)",
                           "  of the writes: DAC data bytes", "AdLib port writes", "AdLib status reads"};
    const uint64_t* const m_fields = &most.vram_reads;
    const uint64_t* const s_fields = &sum.vram_reads;
    std::printf("%llu passes\n\n| access | most in a pass | average |\n|---|---:|---:|\n",
                static_cast<unsigned long long>(passes));
    for (size_t k = 0; k < sizeof(Totals) / sizeof(uint64_t); ++k) {
        std::printf("| %s | %llu | %.0f |\n", names[k], static_cast<unsigned long long>(m_fields[k]),
                    double(s_fields[k]) / double(passes));
    }
    std::printf("\nbus cycles of the busiest pass: %llu on an 8-bit card, %llu on a 16-bit card\n\n",
                static_cast<unsigned long long>(most_cycles8), static_cast<unsigned long long>(most_cycles16));
    std::printf("| accesses per us | 8-bit card: ms (%% of a frame) | 16-bit card: ms (%% of a frame) |\n"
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
