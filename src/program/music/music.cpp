// The program's side of the music: every call goes through the kit's one
// entry point with the function number in AH.
#include "music.h"

#include "../../platform/hw.h"
#include "kit/hsc_player.h"

uint8_t music_enabled;

namespace {
constexpr uint8_t kPolledMode = 1;  // BL: the tick handler only flags ticks
constexpr uint8_t kNoChaining = 0;  // BH: the replaced 1Ch handler is not called
}  // namespace

bool music_detect() {
    hw::regs r{};
    r.set_ah(kit::kDetect);
    hsc_player(r);
    return !r.carry;
}

void music_start() {
    const hw::far_ptr module = hw::blob_address(hw::blob::MusicModule);
    hw::regs r{};
    r.set_ah(kit::kStart);
    r.es = module.segment;
    r.si = module.offset;
    // The kit reads nothing past the module's end; CX tells it where that is.
    r.cx = hw::blob_size(hw::blob::MusicModule);
    r.bx = uint16_t(kNoChaining << 8 | kPolledMode);
    hsc_player(r);
}

void music_poll() {
    hw::regs r{};
    r.set_ah(kit::kPoll);
    hsc_player(r);
}

void music_stop() {
    hw::regs r{};
    r.set_ah(kit::kStop);
    hsc_player(r);
}
