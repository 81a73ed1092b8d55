// The guards that keep DOS, resident programs and the BIOS keyboard handler
// out of the way while the intro runs.
#pragma once

#include <stdint.h>

void save_vectors();
void restore_vectors();
void set_interrupt_mask();
void restore_interrupt_mask();
void ignore_interrupt();
