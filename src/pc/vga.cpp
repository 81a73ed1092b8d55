// The VGA's registers, ports and the CPU's view of the four planes.
#include "vga.h"
#include "vga_registers.h"

#include <algorithm>
#include <cstring>

#include "ports.h"

namespace pc {

namespace {

using namespace vga_registers;
constexpr uint8_t kNoDevice = Ports::kNoDevice;  // a read nobody answers

uint8_t rotate_right(uint8_t v, unsigned n) {
    n &= 7;
    return n ? uint8_t((v >> n) | (v << (8 - n))) : v;
}

uint8_t expand_bit(uint8_t bits, int plane) { return ((bits >> plane) & 1) ? 0xFF : 0x00; }

}  // namespace

Vga::Vga() { set_mode(0x03); }

// ------------------------------------------------------------------ ports

template <void (Vga::*Write)(uint8_t)>
void Vga::decode_write(Ports& ports, uint16_t port) {
    ports.register_write(port, port, *this, [](Vga& v, uint16_t, uint8_t value) { (v.*Write)(value); });
}

void Vga::attach(Ports& ports, Timeline& time) {
    time_ = &time;
    for (auto [first, last] : {std::pair{kFirstPort, kLastPort}, std::pair{kCrtcIndexPort, kCrtcDataPort}})
        ports.register_read(first, last, *this, [](Vga& v, uint16_t port) { return v.in8(port, v.time_->now()); });
    attach_status_port(ports);
    // Each port its own handler (a port of the range that is not there, and
    // 3DAh's Feature Control, take writes as nobody).
    decode_write<&Vga::write_attribute>(ports, kAttributePort);
    decode_write<&Vga::write_misc_output>(ports, kMiscWritePort);
    decode_write<&Vga::write_sequencer_index>(ports, kSequencerIndexPort);
    decode_write<&Vga::write_sequencer_data>(ports, kSequencerDataPort);
    decode_write<&Vga::write_dac_mask>(ports, kDacMaskPort);
    decode_write<&Vga::write_dac_read_index>(ports, kDacReadIndexPort);
    decode_write<&Vga::write_dac_write_index>(ports, kDacWriteIndexPort);
    decode_write<&Vga::write_dac_data>(ports, kDacDataPort);
    decode_write<&Vga::write_graphics_index>(ports, kGraphicsIndexPort);
    decode_write<&Vga::write_graphics_data>(ports, kGraphicsDataPort);
    decode_write<&Vga::write_crtc_index>(ports, kCrtcIndexPort);
    decode_write<&Vga::write_crtc_data>(ports, kCrtcDataPort);
    // The index/data pairs a program writes as one word, and the DAC's data
    // port a program feeds whole palettes.
    ports.register_word_write(kSequencerIndexPort, *this,
                              [](Vga& v, uint16_t, uint16_t value) { v.write_sequencer_word(value); });
    ports.register_word_write(kGraphicsIndexPort, *this,
                              [](Vga& v, uint16_t, uint16_t value) { v.write_graphics_word(value); });
    ports.register_word_write(kCrtcIndexPort, *this, [](Vga& v, uint16_t, uint16_t value) {
        v.write_crtc_index(uint8_t(value));
        v.write_crtc_data(uint8_t(value >> 8));
    });
    ports.register_block_write(kDacDataPort, *this, [](Vga& v, uint16_t, const uint8_t* data, uint16_t count) {
        v.write_dac_block(data, count);
    });
}

uint8_t Vga::in8(uint16_t port, dots now) {
    // The beam's work at `now` comes first (see the header).
    advance(now, now + 1);
    switch (port) {
    case kAttributePort: return attr_address_;
    case kAttributeReadPort: {
        const uint8_t index = attr_address_ & kAttributeIndexBits;
        return index < kAttributeRegisters ? attr_[index] : 0;
    }
    case kMiscWritePort: return 0;  // Input Status 0: no retrace interrupt pending
    case kSequencerIndexPort: return seq_index_;
    case kSequencerDataPort: return seq_index_ < kSequencerRegisters ? seq_[seq_index_] : 0;
    case kDacMaskPort: return dac_mask_;
    case kDacReadIndexPort: return dac_state_;
    case kDacWriteIndexPort: return dac_write_entry_;
    case kDacDataPort: return read_dac_data();
    case kMiscReadPort: return misc_output_;
    case kGraphicsIndexPort: return gc_index_;
    case kGraphicsDataPort: return gc_index_ < kGraphicsRegisters ? gc_[gc_index_] : 0;
    case kCrtcIndexPort: return colour_ports_enabled() ? crtc_index_ : kNoDevice;
    case kCrtcDataPort:
        if (!colour_ports_enabled()) return kNoDevice;
        return crtc_index_ < kCrtcRegisters ? crtc_[crtc_index_] : 0;
    case kInputStatus1Port: return read_input_status1(now);
    default: return kNoDevice;
    }
}

void Vga::write_dac_mask(uint8_t value) {
    dac_mask_ = value;
    pixel_map_dirty_ = true;
}

void Vga::write_dac_read_index(uint8_t value) {
    dac_read_ = uint16_t(value * 3);
    dac_state_ = kDacStateReading;
}

void Vga::write_dac_write_index(uint8_t value) {
    dac_write_entry_ = value;
    dac_write_component_ = 0;
    dac_state_ = kDacStateWriting;
}

void Vga::write_crtc_index(uint8_t value) {
    if (colour_ports_enabled()) crtc_index_ = value & kCrtcIndexBits;
}

void Vga::write_crtc_data(uint8_t value) {
    if (colour_ports_enabled()) write_crtc(crtc_index_, value);
}

void Vga::write_attribute(uint8_t value) {
    if (!attr_flipflop_data_) {
        attr_address_ = value & kAttributeAddressBits;
        attr_flipflop_data_ = true;
        return;
    }
    attr_flipflop_data_ = false;
    const uint8_t index = attr_address_ & kAttributeIndexBits;
    if (index >= kAttributeRegisters) return;
    // The palette registers belong to the CPU only while the display does
    // not use them (Palette Address Source clear).
    if (index <= kLastPaletteRegister) {
        if (attr_address_ & kPaletteAddressSource) return;
        value &= kPaletteBits;
    } else if (index == kColourPlaneEnable) {
        value &= 0x3F;
    } else if (index == kPixelPanning || index == kColourSelect) {
        value &= 0x0F;
    }
    attr_[index] = value;
    pixel_map_dirty_ = true;
}

void Vga::write_crtc(uint8_t index, uint8_t value) {
    if (index >= kCrtcRegisters) return;
    if ((crtc_[kVerticalRetraceEnd] & kWriteProtect) && index <= kLastProtected) {
        // Only the line-compare bit of the Overflow register escapes the
        // protection.
        if (index == kOverflow)
            crtc_[kOverflow] = uint8_t((crtc_[kOverflow] & ~kLineCompareBit8) | (value & kLineCompareBit8));
        return;
    }
    crtc_[index] = value;
}

void Vga::write_dac_data(uint8_t value) {
    dac_pending_[dac_write_component_] = value & kDacValueBits;
    if (++dac_write_component_ < 3) return;
    // The triple reaches the colour RAM with its blue byte; the index moves
    // on (from entry 255 to 0).
    uint8_t* entry = &dac_[dac_write_entry_ * 3u];
    entry[0] = dac_pending_[0];
    entry[1] = dac_pending_[1];
    entry[2] = dac_pending_[2];
    dac_write_component_ = 0;
    ++dac_write_entry_;
}

void Vga::write_dac_block(const uint8_t* data, uint16_t count) {
    // write_dac_data for each byte: whole triples from the index on go
    // straight to their entries (the last of them is then the triple held).
    uint32_t i = 0;
    while (i < count && dac_write_component_ != 0) write_dac_data(data[i++]);
    uint32_t triples = (count - i) / 3;
    if (triples) {
        uint32_t entry = dac_write_entry_;
        while (triples) {
            // Up to the end of the colour RAM, then on from entry 0.
            const uint32_t run = std::min(triples, 256 - entry);
            uint8_t* to = &dac_[entry * 3];
            const uint8_t* from = data + i;
            uint32_t b = 0;
            for (; b + 8 <= 3 * run; b += 8) {  // eight bytes at a time
                uint64_t bytes;
                std::memcpy(&bytes, from + b, 8);
                bytes &= 0x0101010101010101ull * kDacValueBits;
                std::memcpy(to + b, &bytes, 8);
            }
            for (; b < 3 * run; ++b) to[b] = from[b] & kDacValueBits;
            i += 3 * run;
            triples -= run;
            entry = (entry + run) & 0xFF;
        }
        std::memcpy(dac_pending_.data(), &dac_[((entry - 1) & 0xFF) * 3], 3);
        dac_write_entry_ = uint8_t(entry);
    }
    while (i < count) write_dac_data(data[i++]);
}

uint8_t Vga::read_dac_data() {
    const uint8_t v = dac_[dac_read_];
    dac_read_ = uint16_t((dac_read_ + 1) % kDacBytes);
    return v;
}

// ------------------------------------------------------------------ memory

Vga::WriteTarget Vga::write_target(uint16_t offset) const {
    uint8_t planes = seq_[kMapMask] & 0x0F;
    uint16_t address = offset;
    if (seq_[kMemoryMode] & kChain4) {
        // Address bits 0-1 pick the plane; the plane sees the address as is.
        planes &= uint8_t(1u << (offset & 3));
        address = uint16_t(offset & ~3u);
    } else if (!(seq_[kMemoryMode] & kOddEvenDisable)) {
        // Odd/even: even addresses reach planes 0 and 2, odd ones 1 and 3.
        planes &= (offset & 1) ? 0x0A : 0x05;
        address = uint16_t(offset & ~1u);
    }
    return {planes, address};
}

bool Vga::writes_are_plain() const {
    // Write mode 0 with nothing between the CPU's byte and the planes.
    return (gc_[kGraphicsMode] & kWriteModeBits) == 0 && gc_[kEnableSetReset] == 0 && gc_[kDataRotate] == 0 &&
           gc_[kBitMask] == 0xFF;
}

void Vga::update_cpu_view() {
    const bool planar = (seq_[kMemoryMode] & (kChain4 | kOddEvenDisable)) == kOddEvenDisable;
    plain_planar_writes_ = planar && writes_are_plain();
    plain_planar_reads_ = !(seq_[kMemoryMode] & kChain4) && !(gc_[kGraphicsMode] & (kHostOddEven | kReadMode1));
}

void Vga::write8_routed(uint16_t offset, uint8_t value) {
    const WriteTarget t = write_target(offset);
    if (!t.planes) return;
    if (writes_are_plain()) {
        for (int p = 0; p < 4; ++p)
            if (t.planes & (1u << p)) planes_[p][t.address] = value;
        return;
    }
    write_through_logic(t, value);
}

void Vga::write_through_logic(WriteTarget t, uint8_t value) {
    const uint8_t write_mode = gc_[kGraphicsMode] & kWriteModeBits;
    const uint8_t rotated = rotate_right(value, gc_[kDataRotate] & 7);
    const uint8_t function = (gc_[kDataRotate] >> 3) & 3;
    uint8_t bit_mask = gc_[kBitMask];
    if (write_mode == 3) bit_mask &= rotated;
    for (int p = 0; p < 4; ++p) {
        if (!(t.planes & (1u << p))) continue;
        const uint8_t latch = latches_[p];
        if (write_mode == 1) {
            planes_[p][t.address] = latch;
            continue;
        }
        uint8_t data;
        if (write_mode == 0)
            data = ((gc_[kEnableSetReset] >> p) & 1) ? expand_bit(gc_[kSetReset], p) : rotated;
        else if (write_mode == 2)
            data = expand_bit(value, p);
        else
            data = expand_bit(gc_[kSetReset], p);
        switch (function) {
        case 1: data &= latch; break;
        case 2: data |= latch; break;
        case 3: data ^= latch; break;
        default: break;
        }
        planes_[p][t.address] = uint8_t((data & bit_mask) | (latch & ~bit_mask));
    }
}

template <typename Source>
void Vga::write_run(uint16_t offset, uint32_t count, const Source& source) {
    // A block move changes no register, so what decides where each byte goes
    // is read once. Planar memory (chain-4 and odd/even off) with plain
    // writes: each enabled plane takes the block as it is, the offset
    // wrapping at the end of the 64 KB window as the CPU's DI does.
    const bool planar = (seq_[kMemoryMode] & (kChain4 | kOddEvenDisable)) == kOddEvenDisable;
    if (planar && writes_are_plain()) {
        const uint8_t planes = seq_[kMapMask] & 0x0F;
        for (int p = 0; p < 4; ++p) {
            if (!(planes & (1u << p))) continue;
            for (uint32_t done = 0; done < count;) {
                const uint16_t start = uint16_t(offset + done);
                const uint32_t run = std::min<uint32_t>(count - done, 0x10000u - start);
                source.store(planes_[p].data() + start, done, run);
                done += run;
            }
        }
        return;
    }
    for (uint32_t i = 0; i < count; ++i) write8(uint16_t(offset + i), source.byte(i));
}

namespace {
// What a block move stores: byte(i) is its i-th byte; store(to, first, n)
// puts bytes first .. first + n - 1 at `to`.
struct CopySource {
    const uint8_t* data;
    uint8_t byte(uint32_t i) const { return data[i]; }
    void store(uint8_t* to, uint32_t first, uint32_t n) const { std::memcpy(to, data + first, n); }
};
struct FillSource {
    uint8_t value;
    uint8_t byte(uint32_t) const { return value; }
    void store(uint8_t* to, uint32_t, uint32_t n) const { std::memset(to, value, n); }
};
struct WordFillSource {  // words low byte first
    uint16_t value;
    uint8_t byte(uint32_t i) const { return uint8_t(i & 1 ? value >> 8 : value); }
    void store(uint8_t* to, uint32_t first, uint32_t n) const {
        if (uint8_t(value) == uint8_t(value >> 8)) {
            std::memset(to, uint8_t(value), n);
            return;
        }
        for (uint32_t i = 0; i < n; ++i) to[i] = byte(first + i);
    }
};
}  // namespace

void Vga::write_block(uint16_t offset, const uint8_t* data, uint16_t count) {
    cpu_accesses_.block_bytes += count;
    write_run(offset, count, CopySource{data});
}

void Vga::fill_block(uint16_t offset, uint8_t value, uint16_t count) {
    cpu_accesses_.block_bytes += count;
    write_run(offset, count, FillSource{value});
}

void Vga::fill_block16(uint16_t offset, uint16_t value, uint16_t count) {
    cpu_accesses_.block_bytes += uint32_t(count) * 2;
    write_run(offset, uint32_t(count) * 2, WordFillSource{value});
}

uint8_t Vga::read8_routed(uint16_t offset) {
    uint16_t address = offset;
    int plane;
    if (seq_[kMemoryMode] & kChain4) {
        plane = offset & 3;
        address = uint16_t(offset & ~3u);
    } else if (gc_[kGraphicsMode] & kHostOddEven) {
        plane = (gc_[kReadMapSelect] & 2) | (offset & 1);
        address = uint16_t(offset & ~1u);
    } else {
        plane = gc_[kReadMapSelect] & 3;
    }
    for (int p = 0; p < 4; ++p) latches_[p] = planes_[p][address];
    if (!(gc_[kGraphicsMode] & kReadMode1)) return latches_[plane];

    // Colour compare: a 1 where every plane that counts matches its colour bit.
    uint8_t result = 0xFF;
    for (int p = 0; p < 4; ++p)
        if ((gc_[kColourDontCare] >> p) & 1) result &= uint8_t(~(latches_[p] ^ expand_bit(gc_[kColourCompare], p)));
    return result;
}

}  // namespace pc
