// A datafile line as an entry: split at its first "|" into the answer and the keyword part,
// each cut to its counted bytes (datafile.h), and collected across reads when the line does
// not fit in one. Both readers use it: the one pass (datafile_scan.h) and the word-by-word
// lookup (word_by_word.cpp).
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "byte_bits.h"
#include "datafile.h"

struct datafile_entry {
    std::string_view answer;        // before the first "|", at most ANSWER_LIMIT bytes
    std::string_view keyword_part;  // after it, at most KEYWORD_PART_LIMIT bytes
};

// Fuzzing builds make reads small, so that lines often cross from one read into the next.
#ifdef QUAZZLE_DATAFILE_READ_SIZE
inline constexpr std::size_t DATAFILE_READ_SIZE = QUAZZLE_DATAFILE_READ_SIZE;
#else
// Within the processor's own cache.
inline constexpr std::size_t DATAFILE_READ_SIZE = 128 * 1024;
#endif
// The reads of each of several threads scanning side by side: half as large, so that their
// buffers take less memory (larger ones made no thread faster).
inline constexpr std::size_t DATAFILE_PART_READ_SIZE = DATAFILE_READ_SIZE / 2;

// Splits one line (without its "\n") into an entry. A line without "|" is no entry.
inline bool split_entry(std::string_view line, datafile_entry& entry) {
    const std::size_t bar = line.find('|');
    if (bar == std::string_view::npos) return false;
    entry.answer = cut_answer(line.substr(0, bar));
    entry.keyword_part = cut_keyword_part(line.substr(bar + 1));
    return true;
}

// Collects the counted bytes of a line that does not fit in what one read brought:
// the same cut as split_entry, so memory stays bounded however long the line is. The
// keyword part keeps BYTE_BITS_SLACK readable bytes after it, for the one-pass scan.
struct entry_accumulator {
    char answer[ANSWER_LIMIT];
    char keyword_part[KEYWORD_PART_LIMIT + BYTE_BITS_SLACK] = {};
    std::size_t answer_length = 0;
    std::size_t keyword_length = 0;
    bool has_separator = false;
    bool active = false;

    void feed(std::string_view piece) {
        active = true;
        if (!has_separator) {
            const std::size_t bar = piece.find('|');
            keep(piece.substr(0, bar), answer, answer_length, ANSWER_LIMIT);
            if (bar == std::string_view::npos) return;
            has_separator = true;
            piece.remove_prefix(bar + 1);
        }
        keep(piece, keyword_part, keyword_length, KEYWORD_PART_LIMIT);
    }

    bool take(datafile_entry& entry) const {
        entry.answer = std::string_view(answer, answer_length);
        entry.keyword_part = std::string_view(keyword_part, keyword_length);
        return has_separator;
    }

private:
    static void keep(std::string_view piece, char* field, std::size_t& length, std::size_t limit) {
        const std::size_t room = limit - length;
        const std::size_t n = piece.size() < room ? piece.size() : room;
        std::memcpy(field + length, piece.data(), n);
        length += n;
    }
};
