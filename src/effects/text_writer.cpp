// Placeholder until the text writer lands.
#include "text_writer.h"

uint8_t writer_state;
uint16_t page_position;
uint16_t text_column;
uint16_t text_line;
uint16_t odd_line_column;
uint16_t even_line_column;

void set_text_colours() {}
void step_text_writer() {}
