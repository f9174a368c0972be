// UTF-8 as the authoring tools judge a datafile: where a text stops being valid UTF-8, and
// whether a cut falls inside a character.
#pragma once

#include <cstddef>
#include <string_view>

// The length of the valid UTF-8 sequence at text[at], or 0 when the bytes there are none
// (a stray continuation byte, a sequence cut short, an overlong form, a surrogate, a code
// point past U+10FFFF).
std::size_t utf8_sequence_length(std::string_view text, std::size_t at);

// The offset of the first byte of `text` that is not valid UTF-8, or npos when it all is.
std::size_t first_invalid_utf8(std::string_view text);

// Whether a cut of valid UTF-8 `text` after its first `length` bytes splits a character.
inline bool cut_inside_character(std::string_view text, std::size_t length) {
    return length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80;
}
