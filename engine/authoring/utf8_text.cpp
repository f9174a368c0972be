/*
 * Checks UTF-8 one sequence at a time, with a shortcut that skips runs of ASCII;
 * first_invalid_utf8 relies on utf8_sequence_length for everything else.
 */
#include "utf8_text.h"

#include <cstdint>
#include <cstring>

// `at` must lie inside `text`, as the lead byte is read unchecked.
std::size_t utf8_sequence_length(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length;
    unsigned char low = 0x80;  // the range of the second byte, narrowed for some leads
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
    } else {
        return 0;
    }
    // Must come before the later bytes are read, or a sequence cut short would be read past the
    // end.
    if (text.size() - at < length) return 0;
    // E0 9F BF fails here, as 9F is below A0: it would spell U+07FF, which fits in two bytes.
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
    }
    return length;
}

std::size_t first_invalid_utf8(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        // Plain ASCII, eight bytes at a time.
        if (text.size() - at >= 8) {
            std::uint64_t eight;
            std::memcpy(&eight, text.data() + at, 8);
            if ((eight & 0x8080808080808080ULL) == 0) {
                at += 8;
                continue;
            }
        }
        const std::size_t length = utf8_sequence_length(text, at);
        // Gives the start of the bad sequence, not the byte that broke it: for 'a' E2 82 'b' the
        // result is 1.
        if (length == 0) return at;
        at += length;
    }
    return std::string_view::npos;
}
