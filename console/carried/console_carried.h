// The console operations that only the carried console API (console_wrappers.h) and the
// console's tests use; the program carries them whole but never calls them.
#pragma once

#include <cstdint>

#include "console.h"

// ---- Output and the information record ----

// What console_get_info reports, 11 bytes, each modulo 256.
struct console_info {
    std::uint8_t left, top, right, bottom;   // the edges that defined the window
    std::uint8_t attribute;                  // background * 16 + foreground (stored colours)
    std::uint8_t normal_attribute;           // low 8 bits of console_saved_attributes
    std::uint8_t mode;                       // always 3
    std::uint8_t height, width;              // inclusive sizes of the request
    std::uint8_t cursor_column, cursor_row;  // 1-based, in the window
};

// The record's window fields (left, top, right, bottom, mode, height, width) for a window
// whose top-left cell is at column left, row top, of the given real size: right and bottom
// are the edges that request it by the rule above.
console_info console_window_info(int left, int top, int width, int height);

int console_write_text(const char* text);
int console_write_char(int ch);
int console_clear_to_line_end();
int console_insert_line();
int console_delete_line();
void console_get_info(console_info& record);

// ---- Attributes ----

void console_set_attribute(int attribute);
void console_bright();
void console_dim();
void console_normal_attributes();

// ---- Input ----

// Typed characters are echoed at the current window's cursor; the erase key (and
// Backspace, Delete, cursor left) takes back the last one, the kill key the whole line.
// Return ends a line and is neither stored nor echoed. In a UTF-8 locale a typed character
// is stored as the bytes that encode it and shown as itself; a line's maximum counts bytes,
// and a character that would not fit is refused whole.

// Counted line buffer: byte 0 the maximum, byte 1 the count read, the text from byte 2.
struct console_counted_line {
    unsigned char maximum;
    unsigned char count;
    char text[258];
};

// Reads one line of at most buffer.maximum bytes; sets buffer.count and the text with its
// NUL from buffer.text, and returns buffer.text. When the input ends first (see
// console_input_ended) the text is what was typed until then.
char* console_read_counted_line(console_counted_line& buffer);
// Reads one line of at most 1023 bytes and scans it with vsscanf: the scanner's result, or
// -1 when the input ended before Return.
int console_read_formatted(const char* format, ...) __attribute__((format(scanf, 1, 2)));
// Waits for one key and echoes it as curses echoes: control characters as ^X, Return takes
// the cursor to column 1; keys with a curses code are not echoed.
int console_read_key_echo();
