/*
 * Forwards each call to one console operation; the implicit widening to int keeps the sign, and
 * the result of console_clear is dropped.
 */
#include "console_wrappers.h"

#include "console.h"

void ui_goto(std::int16_t column, std::int16_t row) {
    console_goto(column, row);
}

void ui_clear_window() {
    console_clear();
}

void ui_set_foreground(std::int16_t colour) {
    console_set_foreground(colour);
}

void ui_set_background(std::int16_t colour) {
    console_set_background(colour);
}

void ui_set_window(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom) {
    console_set_window(left, top, right, bottom);
}
