// The card's chip from the system's AdPlug library (RETRACE_SYSTEM_OPL): its
// Nuked OPL3 as the library builds it, both banks computed every sample, on
// the calling thread alone.
#include <adplug/nemuopl.h>

#include "pc/clock.h"
#include "pc/opl_chip.h"

namespace pc {

namespace {

class SystemChip final : public OplChip {
public:
    SystemChip() : chip_(int(kOplSampleHz)) { chip_.init(); }

    void make(const Write* writes, size_t count, uint64_t first, size_t frames, int16_t* out) override {
        uint64_t made = first;
        auto run = [&](uint64_t until) {
            if (until <= made) return;
            chip_.update(out + 2 * (made - first), int(until - made));
            made = until;
        };
        for (size_t i = 0; i < count; ++i) {
            run(writes[i].sample);
            chip_.write(writes[i].reg, writes[i].value);
        }
        run(first + frames);
    }

private:
    CNemuopl chip_;
};

}  // namespace

std::unique_ptr<OplChip> make_opl_chip(unsigned) { return std::make_unique<SystemChip>(); }

}  // namespace pc
