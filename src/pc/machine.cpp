// The machine itself: clock, memory, ports to devices, interrupts and vectors.
#include "machine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "blobs.h"

namespace pc {

namespace {
constexpr uint16_t kInputStatus1 = 0x3DA;
constexpr uint8_t kNoDevice = 0xFF;  // an ISA read nobody answers
constexpr int kTimerIrq = 0;

bool is_vga_port(uint16_t port) {
    return (port >= 0x3C0 && port <= 0x3CF) || port == 0x3D4 || port == 0x3D5 || port == kInputStatus1;
}
}  // namespace

Machine::Machine(const MachineConfig& config)
    : keyboard(pic), config_(config), memory_(kMemorySize, 0) {
    if (config_.sound_card) adlib_ = std::make_unique<Adlib>();
    vga.on_frame = [this](const Frame& f) {
        if (on_frame) on_frame(f);
    };
    keyboard.on_request = [this] { deliver_interrupts(); };
    install_bios_and_dos();
    load_program();
}

Machine::~Machine() = default;

// ------------------------------------------------------------------ time

void Machine::advance_to(dots t) {
    while (now_ < t) {
        const dots next_tick = bios_tick_time(bios_ticks_ + 1);
        const dots target = std::min(t, next_tick);
        vga.advance(now_, target);
        catch_up_audio(target);
        // A poll in the frame sink may have moved the clock on already, and
        // counted the ticks it passed.
        now_ = std::max(now_, target);
        if (bios_tick_time(bios_ticks_ + 1) <= now_) {
            ++bios_ticks_;
            pic.raise(kTimerIrq);
        }
        deliver_interrupts();
    }
}

void Machine::catch_up_audio(dots t) {
    if (!adlib_) return;
    // Samples 0 .. floor(t * rate / clock) are due by dot t.
    const uint64_t due = uint64_t((unsigned __int128)t * kOplSampleHz / kDotClockHz) + 1;
    if (due <= audio_samples_) return;
    const size_t n = size_t(due - audio_samples_);
    audio_buffer_.resize(2 * n);
    adlib_->generate(audio_buffer_.data(), n);
    audio_samples_ = due;
    if (on_audio) on_audio(audio_buffer_.data(), n);
}

// ------------------------------------------------------------------ ports

uint8_t Machine::in8(uint16_t port) {
    if (port == kInputStatus1) {
        // A poll that finds nothing new: the program would spin until the
        // beam reaches the next change, so the clock goes there.
        if (vga.input_status1(now_) == last_input_status_) advance_to(vga.next_status_change(now_));
        last_input_status_ = vga.in8(port, now_);
        return last_input_status_;
    }
    if (is_vga_port(port)) return vga.in8(port, now_);
    if (port == Pic::kCommandPort || port == Pic::kMaskPort) return pic.in8(port);
    if (port == Pit::kChannel0Port) return pit.in8(now_);
    if (port == KeyboardController::kDataPort || port == KeyboardController::kStatusPort)
        return keyboard.in8(port);
    if (adlib_ && port == Adlib::kIndexPort) {
        const uint8_t s = adlib_->status(now_);
        if (s == last_adlib_status_) {
            const dots next = adlib_->next_status_change(now_);
            if (next != ~dots(0)) advance_to(next);
        }
        last_adlib_status_ = adlib_->status(now_);
        return last_adlib_status_;
    }
    return kNoDevice;
}

void Machine::out8(uint16_t port, uint8_t value) {
    if (is_vga_port(port)) {
        vga.out8(port, value);
    } else if (port == Pic::kCommandPort || port == Pic::kMaskPort) {
        pic.out8(port, value);
        deliver_interrupts();  // an unmask or an EOI may let a request through
    } else if (port == Pit::kControlPort) {
        pit.write_control(value, now_);
    } else if (adlib_ && port == Adlib::kIndexPort) {
        adlib_->write_index(value);
    } else if (adlib_ && port == Adlib::kDataPort) {
        catch_up_audio(now_);  // the write takes effect from this sample on
        adlib_->write_data(value, now_);
    }
}

// ------------------------------------------------------------------ memory

uint8_t Machine::read8(uint16_t segment, uint16_t offset) const {
    return memory_[linear(segment, offset) % kMemorySize];
}

void Machine::write8(uint16_t segment, uint16_t offset, uint8_t value) {
    memory_[linear(segment, offset) % kMemorySize] = value;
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
        hw::regs r{};  // the interrupted code's registers are the handler's to keep
        software_interrupt(vec, r);
    }
}

void Machine::software_interrupt(uint8_t vec, hw::regs& r) {
    const hw::far_ptr target = vector(vec);
    const auto h = handlers_.find(linear(target.segment, target.offset));
    if (h == handlers_.end()) {
        char what[96];
        std::snprintf(what, sizeof what, "INT %02Xh through a vector that points at %04X:%04X, where no code is",
                      vec, target.segment, target.offset);
        throw MachineFault(what);
    }
    // INT clears IF; the handler's IRET restores the caller's flags.
    const bool saved_if = interrupt_flag_;
    interrupt_flag_ = false;
    h->second(r);
    interrupt_flag_ = saved_if;
}

hw::far_ptr Machine::install_handler(uint16_t segment, HostHandler h) {
    uint16_t& next = next_handler_offset_[segment >> 12];
    const hw::far_ptr p{uint16_t(0x0100 + next), segment};
    next = uint16_t(next + 0x10);
    handlers_[linear(p.segment, p.offset)] = std::move(h);
    return p;
}

void Machine::set_vector(uint8_t vec, hw::far_ptr p) {
    write8(0, uint16_t(vec * 4), uint8_t(p.offset));
    write8(0, uint16_t(vec * 4 + 1), uint8_t(p.offset >> 8));
    write8(0, uint16_t(vec * 4 + 2), uint8_t(p.segment));
    write8(0, uint16_t(vec * 4 + 3), uint8_t(p.segment >> 8));
}

hw::far_ptr Machine::vector(uint8_t vec) const {
    const uint16_t o = uint16_t(read8(0, uint16_t(vec * 4)) | read8(0, uint16_t(vec * 4 + 1)) << 8);
    const uint16_t s = uint16_t(read8(0, uint16_t(vec * 4 + 2)) | read8(0, uint16_t(vec * 4 + 3)) << 8);
    return {o, s};
}

// ------------------------------------------------------------------ the program image

void Machine::load_program() {
    // Program segment prefix: INT 20h at 0, the command tail at 80h/81h.
    write8(kPspSegment, 0x00, 0xCD);
    write8(kPspSegment, 0x01, 0x20);
    const std::string& tail = config_.command_tail;
    const size_t length = std::min<size_t>(tail.size(), 126);
    write8(kPspSegment, 0x80, uint8_t(length));
    for (size_t i = 0; i < length; ++i) write8(kPspSegment, uint16_t(0x81 + i), uint8_t(tail[i]));
    write8(kPspSegment, uint16_t(0x81 + length), 0x0D);

    // The built-in files follow the code, each in a segment of its own.
    uint16_t segment = kProgramCodeSegment + 0x1000;  // 64 KB of near group first
    for (int b = 0; b < kBlobCount; ++b) {
        const BlobBytes bytes = embedded_blob(hw::blob(b));
        blob_segments_[b] = segment;
        blob_sizes_[b] = uint16_t(bytes.size);
        std::memcpy(&memory_[linear(segment, 0)], bytes.data, bytes.size);
        segment = uint16_t(segment + (bytes.size + 15) / 16);
    }
    image_end_segment_ = segment;
}

void Machine::replace_blob(hw::blob b, const std::vector<uint8_t>& bytes) {
    const int i = int(b);
    if (bytes.size() > 0xFFFF) throw MachineFault("a built-in file larger than one segment");
    // The replacement gets a fresh segment above the image, so it may be larger
    // than the original.
    const uint16_t segment = image_end_segment_;
    std::copy(bytes.begin(), bytes.end(), memory_.begin() + linear(segment, 0));
    blob_segments_[i] = segment;
    blob_sizes_[i] = uint16_t(bytes.size());
    image_end_segment_ = uint16_t(segment + (bytes.size() + 15) / 16);
}

}  // namespace pc
