// AdPlug's HSC player run on a module, its register writes collected per tick.
#include "adplug_oracle.h"

#include <adplug/fprovide.h>
#include <adplug/hsc.h>
#include <binstr.h>

#include <stdexcept>

namespace music_test {

namespace {

class RecordingOpl : public Copl {
public:
    Writes* into = nullptr;
    void write(int reg, int val) override { into->push_back({uint8_t(reg), uint8_t(val)}); }
    // Loading resets the chip first; what came before belongs to nobody.
    void init() override { into->clear(); }
};

class MemoryProvider : public CFileProvider {
public:
    explicit MemoryProvider(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    binistream* open(std::string) const override {
        return new binisstream(const_cast<uint8_t*>(bytes_.data()), bytes_.size());
    }
    void close(binistream* f) const override { delete f; }

private:
    const std::vector<uint8_t>& bytes_;
};

}  // namespace

OracleRun adplug_play(const std::vector<uint8_t>& module, int ticks) {
    OracleRun run;
    RecordingOpl opl;
    opl.into = &run.start;
    ChscPlayer player(&opl);
    MemoryProvider provider(module);
    // The player recognises the format by the file name's extension.
    if (!player.load("module.hsc", provider)) throw std::runtime_error("AdPlug refused the module");
    run.ticks.resize(size_t(ticks));
    for (int t = 0; t < ticks; ++t) {
        opl.into = &run.ticks[size_t(t)];
        player.update();
    }
    return run;
}

}  // namespace music_test
