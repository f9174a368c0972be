// Inside the console: reading one key from the terminal, for the line reads and the key
// operations.
#pragma once

#include <climits>
#include <cstddef>

enum class key_kind { none, character, function };

// One key. A character comes with the bytes that typed it: in a multibyte locale (UTF-8)
// all the bytes of one character, which are never split between two keys.
struct typed_key {
    key_kind kind = key_kind::none;
    int code = 0;          // the character (Unicode in UTF-8), or a curses KEY_ code
    bool readable = true;  // false for bytes the locale cannot decode; code is then the first
    std::size_t length = 0;
    char bytes[MB_LEN_MAX] = {};
};

// Waits up to wait_ms milliseconds for a key (-1: until one comes); kind none when none
// came. When the input is gone for good, sets console_input_ended, and from then on every
// read gives none at once.
typed_key console_take_key(int wait_ms);

// Waits until a key comes or the input ends.
typed_key console_wait_for_key();

// Echoes a character at the cursor as curses' echo would (control characters as ^X);
// function keys are not echoed. Bytes that cannot be decoded show as a replacement mark.
void console_echo_key(const typed_key& key);
