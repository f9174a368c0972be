// The text console: a PC-style text screen of 1-based windows on curses, with an attribute
// byte of 16 foreground and 8 background colours, counted line input and key polling.
// Used by the full-screen program only.
#pragma once

#include <curses.h>

#include <cstdint>

// ---- State: one set per process ----

// Globals, because curses keeps one screen per process and the console's operations, as
// the carried console API has them, take no context.

// Every operation except console_start and console_end starts the console first when it
// has not been started; every operation that changes the screen or the cursor refreshes.

extern int console_started;     // set by console_start, never cleared
extern WINDOW* console_window;  // the current window: a sub-window of one whole-terminal window
extern std::uint32_t console_saved_attributes;  // the standard screen's attributes at start
extern int console_foreground;                  // stored colours, PC numbering
extern int console_background;
// Set to 1, for good, when a read finds the terminal's input gone (the terminal hung up,
// or standard input is at its end or closed): that read returns what it has (see Input)
// and every later read fails at once. A program reading in a loop tests it after each read
// and ends.
extern int console_input_ended;

// Formatted output and the formatted read work in a line of this many bytes: at most 1023
// characters, longer output is cut.
inline constexpr int CONSOLE_FORMATTED_SIZE = 1024;

// ---- Start, windows and output ----

// Width and height of the window a request makes: the far edge counts only for a window
// that starts in column or row 1.
struct console_window_size {
    int width;
    int height;
};
console_window_size console_rectangle(int left, int top, int right, int bottom);

// The warning written to standard error at the start on a terminal without colours.
inline constexpr const char* CONSOLE_COLOUR_WARNING =
    "Attention: A color terminal may be required to run this application !\n";
// Set at the start when the terminal shows no colours: the attribute bytes with a
// background then show in reverse video, as on a monochrome PC screen.
extern int console_without_colours;

// Sets the program's locale from the environment (setlocale(LC_ALL, "")), so that UTF-8
// text is written and read as the characters it encodes, then starts curses raw, without
// echo or newline translation, with pair 0 as the terminal's default colours. Writes a
// warning to standard error on a terminal without colours and goes on. Draws nothing.
void console_start();
// Ends curses mode and restores the terminal; the console can be used again afterwards.
void console_end();
void console_ensure_started();
// Windows are 1-based rectangles of one persistent screen: defining one neither clears nor
// repaints, it shows the text already inside it, starts with its cursor at (1, 1) and with
// no attributes (the terminal's default rendition). A request whose width or height comes
// out below 1, or that does not fit on the terminal, changes nothing.
void console_set_window(int left, int top, int right, int bottom);
int console_clear();
// A position outside the current window is ignored; the cursor stays.
int console_goto(int column, int row);
int console_cursor_column();
int console_cursor_row();
// Output wraps at the window's right edge; a line feed clears the rest of the row; the
// window scrolls from its last row and when its bottom-right cell is written.
int console_write_formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- The whole screen: repaint, size changes, the terminal's foreground ----

// The screen the console's callers draw on. Its last row is only ever written by a
// closing line feed, so a terminal one row shorter still shows it; a smaller one cannot.
inline constexpr int CONSOLE_COLUMNS = 80;
inline constexpr int CONSOLE_ROWS = 25;
inline constexpr int CONSOLE_MINIMUM_ROWS = CONSOLE_ROWS - 1;

// Set while the terminal is smaller than CONSOLE_COLUMNS x CONSOLE_MINIMUM_ROWS: a notice
// that names the size needed and the size found is shown instead of the screen, and the
// keys typed meanwhile wait. Every change of the terminal's size is dealt with by the key
// reads; the screen, which the console keeps whole, is painted anew as soon as it fits
// again. A size change is no key.
extern int console_too_small;

// The rows of the screen the terminal shows now: CONSOLE_ROWS, or one fewer on a terminal
// of CONSOLE_MINIMUM_ROWS rows.
int console_screen_rows();

// Suspends the program as the terminal's suspend key does in other programs: the terminal
// is given back in its own modes and the program's job stops; when it goes on, the screen
// is painted anew. False, doing nothing, when the program was started with suspending
// ignored.
bool console_suspend();

// Paints the whole screen anew from what the console holds, as after the terminal was
// cleared by something else (Ctrl-L in other programs).
void console_repaint();
// Sends what changed anywhere on the screen, not only in the current window, to the
// terminal; the cursor is the current window's.
void console_show_screen();
// The cells of one row of the whole screen (row 1 is the top), without moving any cursor;
// writing them changes nothing on the terminal until the next refresh.
void console_read_screen_row(int row, cchar_t* cells, int count);
void console_write_screen_row(int row, const cchar_t* cells, int count);

// Whether the program's process group is the terminal's foreground (also true when the
// input is no terminal, or not the program's controlling one).
bool console_owns_terminal();
// Makes the program's process group the terminal's foreground again.
void console_take_terminal_back();

// ---- Colours ----

// Only the low 8 bits of an attribute count: foreground in bits 0-3 (bit 3 the intensity),
// background in bits 4-6, blink in bit 7. Colour operations draw and refresh nothing.
int console_curses_colour(int pc_colour);
// The colour pair (1 to 64) of a PC foreground and background 0-7.
int console_colour_pair(int foreground, int background);
void console_set_up_colour_pairs();
// The curses attribute word (mode attributes plus colour pair) for an attribute byte.
attr_t console_attribute_word(int attribute);
void console_apply_attribute(int attribute);
void console_set_foreground(int colour);
void console_set_background(int colour);

// ---- Input ----

// Key codes: a character's code (in a UTF-8 locale its Unicode value; for bytes that do not
// decode, the first byte), a curses KEY_ code for cursor and function keys, 0 for no key or
// a failed read. The console runs curses raw and without newline translation, so Return
// gives 13 and Ctrl-C gives 3. A NUL is refused in a line; a resize is no key.

// Takes a key if one comes within CONSOLE_POLL_WAIT_MS, without echo; the key is consumed.
// The short wait keeps a loop of polls from keeping a processor busy.
int console_poll_key();
inline constexpr int CONSOLE_POLL_WAIT_MS = 10;
