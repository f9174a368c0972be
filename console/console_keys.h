// Inside the console: reading one key from the terminal, for the line reads and the key
// operations.
#pragma once

#include <curses.h>

#include <climits>
#include <cstddef>

enum class key_kind { none, character, function };

// Keys the console makes of what the terminal sends, beside curses' own KEY_ codes. They lie
// far above the codes curses hands out for the terminal's extended key names.
inline constexpr int CONSOLE_KEY_WORD_LEFT = 0x7000;         // Ctrl-Left, Alt-Left, Alt-b
inline constexpr int CONSOLE_KEY_WORD_RIGHT = 0x7001;        // Ctrl-Right, Alt-Right, Alt-f
inline constexpr int CONSOLE_KEY_ERASE_WORD_LEFT = 0x7002;   // Alt-Backspace
inline constexpr int CONSOLE_KEY_ERASE_WORD_RIGHT = 0x7003;  // Alt-d
inline constexpr int CONSOLE_KEY_ESCAPE = 0x7004;            // Escape on its own
// An escape sequence or Alt key that nothing binds, taken whole so that none of it is
// read as typed text.
inline constexpr int CONSOLE_KEY_UNBOUND = 0x7005;

// One key. A character comes with the bytes that typed it: in a multibyte locale (UTF-8)
// all the bytes of one character, which are never split between two keys.
struct typed_key {
    key_kind kind = key_kind::none;
    int code = 0;          // the character (Unicode in UTF-8), or a curses or CONSOLE_KEY_ code
    bool readable = true;  // false for bytes the locale cannot decode; code is then the first
    std::size_t length = 0;
    char bytes[MB_LEN_MAX] = {};
};

// Teaches curses the sequences that the usual terminals (xterm, tmux and screen, the Linux
// console, rxvt, PuTTY) send for the cursor and editing keys, whatever TERM names, and
// shortens the wait that tells Escape alone from the start of a sequence. Called once, at
// the start.
void console_learn_key_sequences();

// Waits up to wait_ms milliseconds for a key (-1: until one comes); kind none when none
// came. When the input is gone for good, sets console_input_ended, and from then on every
// read gives none at once. Keys typed while the terminal is too small to show the screen
// are kept and given out, in order, once it fits again.
typed_key console_take_key(int wait_ms);

// Waits until a key comes or the input ends.
typed_key console_wait_for_key();

// Takes the plain text (no control character, no escape) that has been typed and is
// already waiting, and throws it away, a large block at a time; stops before anything
// else, which stays to be read as keys. Waits up to wait_ms for each further block.
// Returns the number of bytes thrown away. For input that cannot be taken (a line full).
std::size_t console_drop_waiting_text(int wait_ms);

// Echoes a character at the cursor as curses' echo would (control characters as ^X);
// function keys are not echoed. Bytes that cannot be decoded show as a replacement mark.
void console_echo_key(const typed_key& key);
