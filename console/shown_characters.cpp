/*
 * Turns stored or typed bytes into screen characters and back into text, asking the current locale
 * how to decode them. Splitting takes one character at a time from the front: control bytes are
 * settled first, then the locale decodes the rest, and what fails becomes a one-cell substitute. A
 * combining mark is folded into the character before it. The bytes fields of a split, put end to
 * end, give the input again, and the line editor's byte count relies on that.
 */
#include "shown_characters.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cwchar>
#include <cwctype>

namespace {

constexpr wchar_t REPLACEMENT = L'\uFFFD';

bool multibyte_locale() {
    return MB_CUR_MAX > 1;
}

bool is_control(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F;
}

// The second character of the ^X that shows a control character.
char control_letter(unsigned char byte) {
    // Flipping bit 0x40 gives the usual letter: 0x01 becomes 'A', 0x1B becomes '[' and 0x7F
    // becomes '?'.
    return static_cast<char>(byte ^ 0x40);
}

// The length of the character that starts the text, 0 when its first byte does not start
// one the locale can decode from the bytes given.
std::size_t character_length(std::string_view text, wchar_t& character) {
    // A fresh state for each call, so a sequence cut short leaves nothing behind that would spoil
    // the next decoding.
    std::mbstate_t state{};
    const std::size_t used = std::mbrtowc(&character, text.data(), text.size(), &state);
    if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) return 0;
    // mbrtowc returns 0 for a NUL although it is one byte long; 1 keeps it apart from the 0 that
    // means undecodable.
    return used == 0 ? 1 : used;
}

shown_character shown_as(std::string_view bytes, std::wstring shown, int width) {
    return {std::string(bytes), std::move(shown), width, false};
}

// Curses keeps a base character and up to four marks in one cell.
constexpr std::size_t CELL_CHARACTERS = 5;

bool is_mark(wchar_t character) {
    // wcwidth is 0 for the null character too; iswprint rules that out.
    return wcwidth(character) == 0 && iswprint(static_cast<wint_t>(character));
}

shown_character unreadable(std::string_view bytes) {
    return shown_as(bytes, std::wstring(1, multibyte_locale() ? REPLACEMENT : L'?'), 1);
}

shown_character shown_decoded(std::string_view bytes, wchar_t character) {
    const int width = wcwidth(character);
    if (width < 1) return unreadable(bytes);  // a mark with nothing to join, or a control
    shown_character shown = shown_as(bytes, std::wstring(1, character), width);
    shown.as_itself = true;
    return shown;
}

// One character from the start of the text; at least one byte is taken.
shown_character first_character(std::string_view text) {
    // The text must not be empty.
    const auto byte = static_cast<unsigned char>(text[0]);
    if (is_control(byte)) {
        return shown_as(text.substr(0, 1), {L'^', static_cast<wchar_t>(control_letter(byte))}, 2);
    }
    if (!multibyte_locale()) {
        if (!std::isprint(byte)) return unreadable(text.substr(0, 1));
        shown_character shown =
            shown_as(text.substr(0, 1), std::wstring(1, static_cast<wchar_t>(btowc(byte))), 1);
        shown.as_itself = true;
        return shown;
    }
    wchar_t character = 0;
    const std::size_t length = character_length(text, character);
    if (length == 0) return unreadable(text.substr(0, 1));
    return shown_decoded(text.substr(0, length), character);
}

}  // namespace

shown_character console_shown_key(std::string_view bytes) {
    if (bytes.empty()) return unreadable(bytes);
    shown_character first = first_character(bytes);
    // The bytes E2 82, a euro sign without its last byte, give a first character of one byte, so
    // the two become a single substitute below.
    if (first.bytes.size() == bytes.size()) return first;
    return unreadable(bytes);  // an unfinished character typed: kept whole, shown once
}

bool console_is_combining_mark(std::string_view bytes) {
    if (!multibyte_locale() || bytes.empty()) return false;
    wchar_t character = 0;
    return character_length(bytes, character) == bytes.size() && is_mark(character);
}

bool console_join_mark(shown_character& base, std::string_view mark) {
    if (!base.as_itself) return false;
    wchar_t character = 0;
    character_length(mark, character);
    base.bytes += mark;
    // From the fifth mark on, only the bytes grow: the mark stays in the text but is not drawn.
    if (base.shown.size() < CELL_CHARACTERS) base.shown += character;
    return true;
}

std::vector<shown_character> console_shown_characters(std::string_view text) {
    std::vector<shown_character> characters;
    while (!text.empty()) {
        wchar_t character = 0;
        // Length 0 in a single-byte locale switches mark joining off.
        const std::size_t length = multibyte_locale() ? character_length(text, character) : 0;
        // A mark at the start of the text, or after a character shown as ^X, cannot join and
        // becomes a substitute of its own.
        if (length > 0 && is_mark(character) && !characters.empty() &&
            console_join_mark(characters.back(), text.substr(0, length))) {
            text.remove_prefix(length);
            continue;
        }
        characters.push_back(first_character(text));
        text.remove_prefix(characters.back().bytes.size());
    }
    return characters;
}

std::string console_shown_text(const std::vector<shown_character>& characters) {
    std::string text;
    for (const shown_character& character : characters) {
        for (wchar_t shown : character.shown) {
            char bytes[MB_LEN_MAX];
            std::mbstate_t state{};
            const std::size_t length = std::wcrtomb(bytes, shown, &state);
            // On failure the length is the largest size_t, so nothing may be copied from the
            // buffer.
            text.append(bytes, length == static_cast<std::size_t>(-1) ? 0 : length);
            if (length == static_cast<std::size_t>(-1)) text += '?';
        }
    }
    return text;
}

std::string console_readable_text(std::string_view text) {
    std::string readable(text);
    if (multibyte_locale()) return readable;
    for (char& c : readable) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 && !std::isprint(byte)) c = '?';
    }
    return readable;
}

std::string console_written_text(std::string_view text) {
    constexpr std::string_view MOVE_THE_CURSOR = "\n\t\r\b";
    std::string written;
    written.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Testing single bytes is enough in UTF-8, where the bytes of a multibyte character are
        // all 0x80 or above. ESC followed by "[m" comes out as "^[[m".
        if (!is_control(byte) || MOVE_THE_CURSOR.find(c) != std::string_view::npos) {
            written += c;
        } else if (byte != 0) {
            written += '^';
            written += control_letter(byte);
        }
    }
    return written;
}

std::size_t console_character_count(std::string_view text) {
    if (!multibyte_locale()) return text.size();
    return console_shown_characters(text).size();
}
