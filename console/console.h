// The text console: a PC-style text screen of 1-based windows on curses, with an attribute
// byte of 16 foreground and 8 background colours, counted line input and key polling.
// Used by the full-screen program only.
#pragma once

#include <curses.h>

#include <cstdint>

// ---- State: one set per process ----

extern int console_started;                     // set by console_start, never cleared
extern WINDOW* console_window;                  // the current window
extern std::uint32_t console_saved_attributes;  // the standard screen's attributes at start
extern int console_foreground;                  // stored colours, PC numbering
extern int console_background;

// ---- Start, windows and output ----

// What console_get_info reports, 11 bytes, each modulo 256.
struct console_info {
    std::uint8_t left, top, right, bottom;  // the edges that defined the window
    std::uint8_t attribute;                 // background * 16 + foreground
    std::uint8_t normal_attribute;          // low 8 bits of console_saved_attributes
    std::uint8_t mode;                      // always 3
    std::uint8_t height, width;             // inclusive sizes of the request
    std::uint8_t cursor_column, cursor_row;  // 1-based, in the window
};

// Width and height of the window a request makes: the far edge counts only for a window
// that starts in column or row 1.
struct console_window_size {
    int width;
    int height;
};
console_window_size console_rectangle(int left, int top, int right, int bottom);

void console_start();
void console_end();
void console_ensure_started();
void console_set_window(int left, int top, int right, int bottom);
int console_clear();
int console_goto(int column, int row);
int console_cursor_column();
int console_cursor_row();
int console_write_formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
int console_write_text(const char* text);
int console_write_char(int ch);
int console_clear_to_line_end();
int console_insert_line();
int console_delete_line();
void console_get_info(console_info& record);

// ---- Colours ----

int console_curses_colour(int pc_colour);
// The curses attribute word (mode attributes plus colour pair) for an attribute byte.
attr_t console_attribute_word(int attribute);
void console_apply_attribute(int attribute);
void console_set_foreground(int colour);
void console_set_background(int colour);
void console_set_attribute(int attribute);
void console_bright();
void console_dim();
void console_normal_attributes();

// ---- Input ----

// Counted line buffer: byte 0 the maximum, byte 1 the count read, the text from byte 2.
struct console_counted_line {
    unsigned char maximum;
    unsigned char count;
    char text[258];
};

char* console_read_counted_line(console_counted_line& buffer);
int console_read_formatted(const char* format, ...) __attribute__((format(scanf, 1, 2)));
int console_read_key_echo();
int console_poll_key();
