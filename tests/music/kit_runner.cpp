// The kit on an emulated PC, polled as the frame loop polls it, its register
// writes collected.
#include "kit_runner.h"

#include "music/kit/hsc_player.h"
#include "music/music.h"

namespace music_test {

KitRun::KitRun(bool sound_card, const std::vector<uint8_t>& module) {
    pc::MachineConfig config;
    config.sound_card = sound_card;
    machine_ = std::make_unique<pc::Machine>(config);
    door_ = std::make_unique<door::Attachment>(*machine_);
    if (!module.empty()) door_->image().replace_blob(hw::blob::MusicModule, module);
    if (pc::Adlib* card = machine_->adlib()) {
        card->on_write = [this](pc::dots, uint8_t reg, uint8_t value) {
            pending_.push_back({reg, value});
            all_.push_back({reg, value});
        };
    }
}

KitRun::~KitRun() {
    // The kit's state outlives the machine: leave it stopped for the next run.
    music_stop();
    door_.reset();
}

Writes KitRun::take() {
    Writes w;
    w.swap(pending_);
    return w;
}

bool KitRun::detect() {
    const bool found = music_detect();
    take();
    return found;
}

Writes KitRun::start() {
    take();
    music_start();
    return settle();
}

Writes KitRun::stop() {
    take();
    music_stop();
    return settle();
}

Writes KitRun::poll() {
    take();
    machine_->cli();
    music_poll();
    machine_->sti();
    return settle();
}

Writes KitRun::settle() {
    machine_->flush_audio();
    return take();
}

void KitRun::let_ticks_pass(int n) {
    machine_->advance_to(pc::bios_tick_time(machine_->bios_ticks() + uint64_t(n)));
    machine_->flush_audio();
}

Writes KitRun::tick() {
    let_ticks_pass(1);
    return poll();
}

Writes silence_writes(const std::vector<uint16_t>& frequencies) {
    static constexpr uint8_t kSlot[9] = {0, 1, 2, 8, 9, 10, 16, 17, 18};
    Writes w;
    for (uint8_t ch = 0; ch < 9; ++ch) {
        w.push_back({uint8_t(0x80 + kSlot[ch]), 0x0F});
        w.push_back({uint8_t(0x83 + kSlot[ch]), 0x0F});
        const uint16_t f = ch < frequencies.size() ? frequencies[ch] : 0;
        w.push_back({uint8_t(0xB0 + ch), uint8_t(f >> 8)});
    }
    w.push_back({0xBD, 0x00});
    return w;
}

}  // namespace music_test
