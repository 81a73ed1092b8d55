// A fresh emulated PC for each test, with the program's door attached to it,
// as the program finds the machine after DOS has loaded it and the BIOS has
// set mode 13h.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "control/dos_services.h"
#include "display/screen.h"
#include "pc/machine.h"
#include "platform/host/door.h"
#include "platform/hw.h"

class ProgramTest : public ::testing::Test {
protected:
    // Override before SetUp runs (e.g. in the derived fixture's constructor).
    pc::MachineConfig config{.sound_card = false, .command_tail = " "};

    void SetUp() override {
        door_.reset();  // a test may set up again: the old door detaches first
        machine_ = std::make_unique<pc::Machine>(config);
        machine_->on_frame = [this](const pc::Frame& f) { frames.push_back(f); };
        door_ = std::make_unique<door::Attachment>(*machine_);
        set_video_mode(kVideoMode13h);
    }

    void TearDown() override { door_.reset(); }

    pc::Machine& machine() { return *machine_; }

    // The display blanked and the VGA in the split planar mode, as start-up
    // leaves it before drawing.
    void enter_split_mode() {
        hw::in8(0x3DA);  // the flip-flop to the address state, as start-up does
        blank_display();
        set_split_mode();
    }

    // The byte of pixel (x, row) of the planar layout.
    uint8_t pixel(int x, int row) const { return machine_->vga.plane_byte(x & 3, uint16_t(row * 80 + x / 4)); }

    // Gives the program other bytes for one of its built-in files.
    void load_blob(hw::blob b, const std::vector<uint8_t>& bytes) { door_->image().replace_blob(b, bytes); }

    std::vector<pc::Frame> frames;

private:
    std::unique_ptr<pc::Machine> machine_;
    std::unique_ptr<door::Attachment> door_;
};
