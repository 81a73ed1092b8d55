// The capture file: its header and delays as the format lays them down, and
// AdPlug's own DRO 2.0 player reading back the same register writes.
#include <gtest/gtest.h>

#include <adplug/dro2.h>
#include <adplug/fprovide.h>
#include <binstr.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "adplug_oracle.h"
#include "host/outputs/dro_writer.h"
#include "kit_runner.h"
#include "pc/clock.h"

namespace music_test {
namespace {

uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

pc::dots ms(uint64_t m) { return pc::dots(m * pc::kDotClockHz / 1000); }

TEST(DroWriter, HeaderTableAndDelays) {
    host::DroWriter dro(ms(1000));
    dro.on_write(ms(1000), 0x20, 0x01);  // at once
    dro.on_write(ms(1000), 0x04, 0x80);  // a timer register: left out
    dro.on_write(ms(1005), 0xA0, 0x6B);  // 5 ms later: a short delay
    dro.on_write(ms(1005), 0x20, 0x02);  // the same register again: the same code
    dro.on_write(ms(1705), 0xB0, 0x25);  // 700 ms later: 2 x 256 + 188
    const std::vector<uint8_t> b = dro.bytes(ms(2000));
    ASSERT_GE(b.size(), 0x1Au);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 8), "DBRAWOPL");
    EXPECT_EQ(b[8] | b[9] << 8, 2);
    EXPECT_EQ(b[10] | b[11] << 8, 0);
    EXPECT_EQ(u32(b, 0x10), 1000u);  // length in ms
    EXPECT_EQ(b[0x14], 0);           // OPL2
    EXPECT_EQ(b[0x15], 0);           // interleaved
    EXPECT_EQ(b[0x16], 0);           // uncompressed
    const uint8_t short_delay = b[0x17], long_delay = b[0x18], codes = b[0x19];
    ASSERT_EQ(codes, 3);
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 0x1A, b.begin() + 0x1A + 3), (std::vector<uint8_t>{0x20, 0xA0, 0xB0}));
    EXPECT_NE(short_delay, long_delay);
    EXPECT_GE(short_delay, codes);
    EXPECT_GE(long_delay, codes);
    const std::vector<uint8_t> pairs(b.begin() + 0x1A + 3, b.end());
    const std::vector<uint8_t> expected = {
        0,           0x01,                              // 20h = 01h
        short_delay, 4,    1,           0x6B, 0, 0x02,  // 5 ms; A0h, 20h
        long_delay,  1,    short_delay, 187,  2, 0x25,  // 512 + 188 ms; B0h
        long_delay,  0,    short_delay, 38,             // to the end: 256 + 39 ms
    };
    EXPECT_EQ(pairs, expected);
    EXPECT_EQ(u32(b, 0x0C), expected.size() / 2);
}

// The file a run streams is byte for byte the capture made in memory: the
// pairs moved up behind the table, their delay codes filled in, the counts
// in the header; with more registers than the table holds and delays long
// and short, written to the file in pieces.
TEST(DroWriter, StreamedFileIsTheCaptureMadeInMemory) {
    const std::string path = testing::TempDir() + "/streamed.dro";
    host::DroWriter streamed(ms(10)), in_memory(ms(10));
    streamed.open(path);
    uint64_t t = 10;
    for (int i = 0; i < 40'000; ++i) {
        t += uint64_t(i % 7 == 0 ? 300 : i % 3);  // long, short and no delays
        const uint8_t reg = uint8_t(i * 37 % 251);
        for (host::DroWriter* w : {&streamed, &in_memory}) w->on_write(ms(t), reg, uint8_t(i));
        if (i % 1000 == 0) streamed.flush();
    }
    streamed.finish(ms(t + 1234));
    const std::vector<uint8_t> expected = in_memory.bytes(ms(t + 1234));
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(expected[0x19], 126) << "the table is full";
    EXPECT_GT(file.size(), 65536u);
    EXPECT_TRUE(file == expected) << "the file differs from the capture (" << file.size() << " vs " << expected.size()
                                  << " bytes)";
    std::remove(path.c_str());
}

// The format's times are 32-bit milliseconds (49.7 days): a write after that
// is left out and the length stops there, rather than wrapping to the start.
TEST(DroWriter, StopsAtTheFormatsLength) {
    host::DroWriter dro;
    dro.on_write(ms(1000), 0x20, 0x01);
    dro.on_write(ms(0x100000000ull + 5), 0xA0, 0x6B);
    const std::vector<uint8_t> b = dro.bytes(ms(0x100000000ull + 10));
    EXPECT_EQ(u32(b, 0x10), 0xFFFFFFFFu);
    ASSERT_EQ(b[0x19], 1) << "only 20h was written in time";
    EXPECT_EQ(b[0x1A], 0x20);
}

class RecordingOpl : public Copl {
public:
    Writes writes;
    void write(int reg, int val) override { writes.push_back({uint8_t(reg), uint8_t(val)}); }
    void init() override { writes.clear(); }
};

class FileOnly : public CFileProvider {
public:
    explicit FileOnly(std::vector<uint8_t> b) : bytes_(std::move(b)) {}
    binistream* open(std::string) const override {
        return new binisstream(const_cast<uint8_t*>(bytes_.data()), bytes_.size());
    }
    void close(binistream* f) const override { delete f; }

private:
    std::vector<uint8_t> bytes_;
};

// A capture of the kit playing, read back by AdPlug's DRO 2.0 player: the
// same writes in the same order, and the same length.
TEST(DroWriter, AdplugReadsBackWhatTheKitPlayed) {
    KitRun kit(true);
    ASSERT_TRUE(kit.detect());
    host::DroWriter dro(kit.machine().now());
    Writes played;
    kit.machine().adlib()->on_write = [&](pc::dots t, uint8_t reg, uint8_t value) {
        dro.on_write(t, reg, value);
        played.push_back({reg, value});
    };
    kit.start();
    for (int t = 0; t < 400; ++t) kit.tick();
    kit.stop();
    const std::vector<uint8_t> bytes = dro.bytes(kit.machine().now());

    RecordingOpl opl;
    Cdro2Player player(&opl);
    ASSERT_TRUE(player.load("capture.dro", FileOnly(bytes)));
    double seconds = 0;
    while (player.update()) seconds += 1.0 / player.getrefresh();
    EXPECT_EQ(opl.writes, played);
    EXPECT_NEAR(seconds, 400 * 65536.0 / 1193182.0, 0.1);
}

}  // namespace
}  // namespace music_test
