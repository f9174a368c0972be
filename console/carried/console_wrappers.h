// Console operations that take their coordinates and colours as signed 16-bit numbers and
// hand them on to the console widened with their sign (a 16-bit 65535 arrives as -1).
// Part of the full-screen program's edition I/O beside ui_write, ui_read_line and
// ui_random; nothing in the program calls them.
#pragma once

#include <cstdint>

void ui_goto(std::int16_t column, std::int16_t row);
// Clears the current window only; draws no status bar.
void ui_clear_window();
void ui_set_foreground(std::int16_t colour);
void ui_set_background(std::int16_t colour);
void ui_set_window(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom);
