// The run: start-up in a fixed order, one pass of the frame loop per vertical
// retrace until the space bar's make code is read, then shutdown into text
// mode.
#include "intro.h"

#include "../../platform/hw.h"
#include "../display/palette.h"
#include "../display/screen.h"
#include "../display/vga_ports.h"
#include "../effects/bounce.h"
#include "../effects/dots.h"
#include "../effects/logo.h"
#include "../effects/scroller.h"
#include "../effects/text_writer.h"
#include "../music/music.h"
#include "colour_tables.h"
#include "dos_services.h"
#include "guards.h"
#include "start_up.h"

namespace {

constexpr uint16_t kKeyboardData = 0x60;
constexpr uint8_t kSpaceMakeCode = 0x39;
constexpr int kDotPreRollSteps = 200;

void start_music() {
    if (music_detect()) {
        music_enabled = 1;
        music_start();
    } else {
        music_enabled = 0;
    }
}

// Palette tables and colour sets, the pictures drawn once, the empty scroll
// buffer, in the one order that works (tables scaled before any load).
void static_set_up() {
    load_colour_tables();
    black_palette();
    set_logo_colours();
    draw_frame_lines();
    draw_logo();
    draw_emblem();
    clear_scroll_buffer();
    set_text_colours();
    set_dot_colours();
}

void start_up() {
    set_video_mode(kVideoMode13h);
    start_music();
    save_vectors();
    set_interrupt_mask();
    // Nothing has read Input Status 1 just before: the read puts the
    // Attribute Controller's flip-flop into the address state, so the blank
    // reaches the address register and not a data register.
    hw::in8(vga::kInputStatus1);
    blank_display();
    set_split_mode();
    static_set_up();
    preset_effects();
    for (int i = 0; i < kDotPreRollSteps; ++i) step_dots();
    unblank_display();
}

// One displayed frame. Returns false when the space bar ends the run.
bool frame() {
    wait_retrace();
    blank_display();
    fade_scroller_colours();
    cycle_colours();
    unblank_display();
    set_start_address(start_address);
    step_raster_line();
    // The dots in the upper area go before the text writer: the beam
    // reaches them first, and the writer draws in the lower area only.
    draw_upper_dots();
    step_text_writer();
    draw_lower_dots();
    step_scroller();
    move_dots();
    step_bounce();
    if (music_enabled == 1) {
        hw::disable_interrupts();
        music_poll();
        hw::enable_interrupts();
    }
    return hw::in8(kKeyboardData) != kSpaceMakeCode;
}

[[noreturn]] void shut_down() {
    restore_interrupt_mask();
    if (music_enabled == 1) music_stop();
    restore_vectors();
    wait_retrace();
    set_video_mode(kVideoModeText);
    hw::regs r{};
    r.set_ah(kDosFlushKeyboard);
    r.set_al(0x00);  // flush only, read nothing
    hw::interrupt(kDosInterrupt, r);
    terminate(0);
}

}  // namespace

void load_colour_tables() {
    // The asset set's colours, as stored, into the tables that use them.
    const hw::far_ptr colours = hw::blob_address(hw::blob::ColourTables);
    hw::far_copy_in(ScrollerColourSets, colours, colour_tables::kScrollerSets, sizeof ScrollerColourSets);
    hw::far_copy_in(TextColours, colours, colour_tables::kText, sizeof TextColours);
    hw::far_copy_in(DotColours, colours, colour_tables::kDots, sizeof DotColours);
    hw::far_copy_in(LogoColours, colours, colour_tables::kLogo, sizeof LogoColours);
    hw::far_copy_in(EmblemColours, colours, colour_tables::kEmblem, sizeof EmblemColours);
    load_palette_tables();
    scale_text_colours();
    scale_dot_colours();
    scale_logo_colours();
}

void preset_effects() {
    scroll_position = 0;
    glyph_frame_count = 0;
    scroll_speed = 1;
    scroll_direction = scroll_direction_code::toward_left;
    start_address = 0;
    bounce_position = 0;
    cycle_position = 1;
    cycle_direction = cycle_direction_code::forward;
    scroller_colour_set = 2;
    fade_frame_count = 0;
    writer_state = writer_state_code::composing;
    page_position = 0;
    text_column = 0;
    text_line = 1;
    odd_line_column = 78;
    even_line_column = 0;
    dot_step_count = 1;
    dot_direction = 1;
    dot_pattern_index = 1;
}

void run_intro() {
    start_up();
    while (frame()) {
    }
    shut_down();
}
