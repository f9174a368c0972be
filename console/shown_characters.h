// How text is shown on the screen, character by character, in the program's locale: a
// character the locale decodes shows as itself, a control character as ^X, and anything
// the locale cannot show in one readable form (U+FFFD in a multibyte locale, "?" in a
// single-byte one), while its bytes are kept as they were.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct shown_character {
    std::string bytes;       // as typed or stored, combining marks that joined it included
    std::wstring shown;      // what the screen shows for it
    int width = 1;           // the cells that takes
    bool as_itself = false;  // shown as the character it is (not as ^X or a mark for bytes)
};

// The bytes of one typed key, taken as one character.
shown_character console_shown_key(std::string_view bytes);

// Whether the bytes are one combining mark (an accent typed after its letter, which takes no
// cell of its own).
bool console_is_combining_mark(std::string_view bytes);

// Joins a combining mark to the character before it, which then shows it in its own cell;
// false, changing nothing, when that character is not shown as itself.
bool console_join_mark(shown_character& base, std::string_view mark);

// The text split into characters: whole characters in a multibyte locale (UTF-8), each
// byte that does not decode a character of its own, a combining mark joined to the
// character before it; every byte in a single-byte locale.
std::vector<shown_character> console_shown_characters(std::string_view text);

// What the characters show, as text in the locale's encoding.
std::string console_shown_text(const std::vector<shown_character>& characters);

// The text with each byte that a single-byte locale cannot show replaced by "?"; in a
// multibyte locale the text unchanged.
std::string console_readable_text(std::string_view text);

// The text as it is written to a terminal at its cursor, as curses writes it: line feeds,
// tabs, carriage returns and backspaces move the cursor, a NUL shows nothing, and every
// other control character shows as ^X, so that no bytes of the text reach the terminal as
// commands of its own. Every other byte is kept as it is.
std::string console_written_text(std::string_view text);

// How many characters the text holds, counted as console_shown_characters splits it (a
// combining mark is part of its character).
std::size_t console_character_count(std::string_view text);
