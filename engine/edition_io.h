// Edition I/O: the only way the engine and the start-up code reach the user.
// Declared once here; each front end (portable/, fullscreen/) defines every operation but
// ui_random, so that each program links exactly one of them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Room for one typed line with its line end, as both front ends read it.
inline constexpr std::size_t LINE_BUFFER_SIZE = 256;

// The most one read of the portable edition takes: 253 characters, the line end included.
// A longer line is read, and answered, in pieces of this size.
inline constexpr std::size_t PORTABLE_READ_LIMIT = LINE_BUFFER_SIZE - 3;

// Writes the text unchanged; it is data, never a format.
void ui_write(std::string_view text);

// Replaces `line` with the next typed line. The text ends with "\n" when the user ended
// the line; a piece of an over-long line, or the last line of piped input, has none.
// Returns false, with `line` empty, when input has ended or failed and nothing was read.
bool ui_read_line(std::string& line);

// When the line last read is a piece of a longer typed line whose rest comes with the next
// read (it has no line end, and more input follows): the first byte of that rest, which
// stays unread. None otherwise.
std::optional<char> ui_line_continues();

// What /clear does.
void ui_clear_screen();

// What /system does.
void ui_shell_escape();

// Whether /system does anything in this edition (the help lists it only then).
bool ui_has_shell_escape();

// Called once a line is known to hold a word, before anything else is written for it.
void ui_begin_exchange(std::string_view line);

// Whether a line that is not a command is echoed as ">" and the line.
bool ui_echo_wanted();

// Whether a key was pressed (consumed if so). Used by the start-up key wait.
bool ui_key_waiting();

// A random whole number from 0 to n, drawn from rand(). The same in every edition: defined
// once, in the engine (tie_break.cpp).
double ui_random(int n);

// Gives the terminal back to its normal state where the edition took it over, so that a
// fatal message written to standard output is readable. Safe to call more than once.
void ui_end_screen();

// The end of an orderly exit, once the engine has closed what it holds: the last "\n" (in
// the full-screen edition on the screen's bottom row, so that what the terminal shows next
// starts on a fresh row) and the screen given back. Nothing when the screen was already
// ended.
void ui_close_screen();

// Ends the process with `status`. The portable edition first reports on standard error a
// standard output that could not be written, and then ends with status 1.
[[noreturn]] void ui_exit(int status);
