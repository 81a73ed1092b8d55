// The machine: wires the devices to the port table and the clock, moves time,
// and delivers interrupts through the vector table.
#include "machine.h"

#include <algorithm>
#include <cstdio>

namespace pc {

namespace {
constexpr int kTimerIrq = 0;
}  // namespace

Machine::Machine(const MachineConfig& config)
    : keyboard(pic), bios(*this), dos(*this), config_(config), memory_(kMemorySize, 0) {
    if (config_.sound_card) adlib_ = std::make_unique<Adlib>(config_.sound_heard, config_.opl_thread);
    vga.set_pictures_seen(config_.pictures_seen);
    wire_devices();
    bios.install();
    dos.install();
    dos.build_psp(config_.command_tail);
}

Machine::~Machine() = default;

void Machine::wire_devices() {
    vga.attach(ports, *this);
    pic.attach(ports);
    pit.attach(ports, *this);
    keyboard.attach(ports);
    vga.on_frame = [this](const Frame& f) {
        if (on_frame) on_frame(f);
    };
    pic.on_change = [this] { deliver_interrupts(); };
    keyboard.on_request = [this] { deliver_interrupts(); };
    if (adlib_) {
        adlib_->attach(ports, *this);
        adlib_->on_output = [this](const int16_t* samples, size_t frames) {
            if (on_audio) on_audio(samples, frames);
        };
    }
}

// ------------------------------------------------------------------ time

void Machine::advance_to(dots t) {
    while (now_ < t) {
        const dots target = std::min(t, next_tick_time_);
        vga.advance(now_, target);
        if (adlib_) adlib_->advance(target);
        // A poll in the frame sink may have moved the clock on already, and
        // counted the ticks it passed.
        now_ = std::max(now_, target);
        if (next_tick_time_ <= now_) {
            ++bios_ticks_;
            next_tick_time_ = bios_tick_time(bios_ticks_ + 1);
            pic.raise(kTimerIrq);
        }
        deliver_interrupts();
    }
    quiet_until_ = next_device_work();
}

dots Machine::next_device_work() const {
    // The beam's work at dot s is done by a step that goes past s, or by a
    // read of one of its ports at s.
    dots next = std::min(next_tick_time_, vga.next_beam_event());
    if (adlib_) next = std::min(next, adlib_->next_sample_due());
    return next;
}

void Machine::flush_audio() {
    if (adlib_) adlib_->drain();
}

// ------------------------------------------------------------------ interrupts

void Machine::sti() {
    interrupt_flag_ = true;
    deliver_interrupts();
}

void Machine::deliver_interrupts() {
    // Nesting is the CPU's and the 8259's business: a handler runs with IF
    // clear, and one that sets IF again can be interrupted by a request of
    // higher priority than the one in service.
    while (interrupt_flag_) {
        const int irq = pic.pending();
        if (irq < 0) return;
        const uint8_t vec = pic.acknowledge(irq);
        Registers r{};  // the interrupted code's registers are the handler's to keep
        software_interrupt(vec, r);
    }
}

void Machine::software_interrupt(uint8_t vec, Registers& r) {
    const FarPtr target = vector(vec);
    const auto h = handlers_.find(linear(target.segment, target.offset));
    if (h == handlers_.end()) {
        char what[96];
        std::snprintf(what, sizeof what, "INT %02Xh through a vector that points at %04X:%04X, where no code is", vec,
                      target.segment, target.offset);
        throw MachineFault(what);
    }
    // INT clears IF; the handler's IRET restores the caller's flags.
    const bool saved_if = interrupt_flag_;
    interrupt_flag_ = false;
    h->second(r);
    interrupt_flag_ = saved_if;
    // A request that came while the handler ran is taken at the next step of
    // the clock.
    if (interrupt_flag_ && pic.pending() >= 0) quiet_until_ = 0;
}

FarPtr Machine::install_handler(uint16_t segment, HostHandler h) {
    uint16_t& next = next_handler_offset_[segment >> 12];
    const FarPtr p{uint16_t(0x0100 + next), segment};
    next = uint16_t(next + 0x10);
    handlers_[linear(p.segment, p.offset)] = std::move(h);
    return p;
}

void Machine::set_vector(uint8_t vec, FarPtr p) {
    write8(0, uint16_t(vec * 4), uint8_t(p.offset));
    write8(0, uint16_t(vec * 4 + 1), uint8_t(p.offset >> 8));
    write8(0, uint16_t(vec * 4 + 2), uint8_t(p.segment));
    write8(0, uint16_t(vec * 4 + 3), uint8_t(p.segment >> 8));
}

FarPtr Machine::vector(uint8_t vec) const {
    const uint16_t o = uint16_t(read8(0, uint16_t(vec * 4)) | read8(0, uint16_t(vec * 4 + 1)) << 8);
    const uint16_t s = uint16_t(read8(0, uint16_t(vec * 4 + 2)) | read8(0, uint16_t(vec * 4 + 3)) << 8);
    return {o, s};
}

}  // namespace pc
