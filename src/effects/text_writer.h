// The page-by-page text writer in the lower area.
#pragma once

#include <stdint.h>

extern uint8_t writer_state;
extern uint16_t page_position;
extern uint16_t text_column;
extern uint16_t text_line;
extern uint16_t odd_line_column;
extern uint16_t even_line_column;

void set_text_colours();
void step_text_writer();
