// The AdLib card: its ports, the two timers a detection routine tests, and
// the OPL emulator's output as the clock passes.
#include "adlib.h"

#include <algorithm>
#include <thread>

#include "ports.h"

namespace pc {

namespace {
constexpr uint8_t kTimer1Preset = 0x02;
constexpr uint8_t kTimer2Preset = 0x03;
constexpr uint8_t kTimerControl = 0x04;
constexpr uint8_t kIrqReset = 0x80;     // 04h bit 7
constexpr uint8_t kMaskTimer1 = 0x40;   // 04h bit 6
constexpr uint8_t kMaskTimer2 = 0x20;   // 04h bit 5
constexpr uint8_t kStartTimer2 = 0x02;  // 04h bit 1
constexpr uint8_t kStartTimer1 = 0x01;  // 04h bit 0
constexpr uint8_t kStatusIrq = 0x80;
constexpr uint8_t kStatusTimer1 = 0x40;
constexpr uint8_t kStatusTimer2 = 0x20;
// The low status bits of a YM3812 read 110b (an OPL3 reads 000b there).
constexpr uint8_t kStatusChipBits = 0x06;

// A chip on a thread of its own (a capture) may spread its channels over up
// to three threads, as far as the machine has cores for them.
unsigned chip_threads(bool opl_thread) {
    return opl_thread ? std::clamp(std::thread::hardware_concurrency(), 1u, 3u) : 1u;
}
}  // namespace

Adlib::Adlib(bool heard, bool opl_thread)
    : opl_(heard ? std::make_unique<OplThread>(make_opl_chip(chip_threads(opl_thread)), opl_thread) : nullptr) {
    line_out_ = [this](int16_t* samples, size_t frames) {
        output_stage_.apply(samples, frames);
        if (on_output) on_output(samples, frames);
    };
    t1_.step = microseconds(80);
    t2_.step = microseconds(320);
}

Adlib::~Adlib() = default;

void Adlib::attach(Ports& ports, Timeline& time) {
    time_ = &time;
    ports.register_read(kIndexPort, kIndexPort, *this, [](Adlib& card, uint16_t) {
        return card.status_poll_.poll(
            *card.time_, [&card](dots t) { return card.status(t); },
            [&card](dots t) { return card.next_status_change(t); }, [&card](dots t) { return card.status(t); });
    });
    ports.register_write(kIndexPort, kIndexPort, *this,
                         [](Adlib& card, uint16_t, uint8_t value) { card.write_index(value); });
    ports.register_write(kDataPort, kDataPort, *this, [](Adlib& card, uint16_t, uint8_t value) {
        card.advance(card.time_->now());  // the samples before this dot are the old sound
        card.write_data(value, card.time_->now());
    });
}

void Adlib::advance(dots t) {
    if (!opl_ || t < next_sample_time_) return;
    const uint64_t due = opl_samples_due(t);
    next_sample_time_ = opl_sample_time(due);
    opl_->run_to(due, line_out_);
}

void Adlib::update_timers(dots now) {
    for (Timer* t : {&t1_, &t2_}) {
        if (!t->running || now < t->overflow_time()) continue;
        // The counter reloads the preset register at each overflow and runs on.
        t->started = t->overflow_time();
        t->loaded = t->preset;
        const dots period = t->step * (256u - t->preset);
        t->started += (now - t->started) / period * period;
        if (!t->masked) t->flag = true;
    }
}

uint8_t Adlib::status(dots now) {
    update_timers(now);
    uint8_t s = kStatusChipBits;
    if (t1_.flag) s |= kStatusTimer1;
    if (t2_.flag) s |= kStatusTimer2;
    if (t1_.flag || t2_.flag) s |= kStatusIrq;
    return s;
}

dots Adlib::next_status_change(dots now) const {
    dots next = kNever;
    for (const Timer* t : {&t1_, &t2_}) {
        if (t->running && !t->masked && !t->flag) next = std::min(next, t->overflow_time());
    }
    return next > now ? next : now + 1;
}

void Adlib::write_data(uint8_t value, dots now) {
    update_timers(now);
    if (on_write) on_write(now, index_, value);
    switch (index_) {
    case kTimer1Preset: t1_.preset = value; return;
    case kTimer2Preset: t2_.preset = value; return;
    case kTimerControl:
        if (value & kIrqReset) {
            t1_.flag = t2_.flag = false;
            return;
        }
        t1_.masked = value & kMaskTimer1;
        t2_.masked = value & kMaskTimer2;
        if (t1_.masked) t1_.flag = false;
        if (t2_.masked) t2_.flag = false;
        for (auto [t, bit] : {std::pair{&t1_, kStartTimer1}, std::pair{&t2_, kStartTimer2}}) {
            const bool start = value & bit;
            if (start && !t->running) {  // starting loads the preset
                t->started = now;
                t->loaded = t->preset;
            }
            t->running = start;
        }
        return;
    default:
        if (opl_) opl_->write(index_, value);
    }
}

}  // namespace pc
