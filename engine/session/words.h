// The word splitter: the delimiters, and the split of a text into words that the commands,
// the line's words and the word-by-word model use. The one-pass scan finds the same words in
// the datafile with bit masks of its own (datafile_scan.h, keyword_starts.h), which the
// equivalence test and the fuzzer hold to this split.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view WORD_DELIMITERS = " \n,-!?;:'`";

inline constexpr std::array<bool, 256> word_delimiter_table = [] {
    std::array<bool, 256> table{};
    for (char c : WORD_DELIMITERS)
        table[static_cast<unsigned char>(c)] = true;
    return table;
}();

inline bool is_word_delimiter(char c) {
    return word_delimiter_table[static_cast<unsigned char>(c)];
}

// Calls on_word(word) for every word of `text`, in order. Runs of delimiters count as one;
// leading and trailing delimiters give no empty words.
template <class OnWord>
inline void for_each_word(std::string_view text, OnWord&& on_word) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        while (p < end && is_word_delimiter(*p))
            ++p;
        const char* start = p;
        while (p < end && !is_word_delimiter(*p))
            ++p;
        if (p > start) on_word(std::string_view(start, static_cast<std::size_t>(p - start)));
    }
}

std::size_t count_words(std::string_view text);

// The n-th word, counted from 0, or none when the text has n words or fewer.
std::optional<std::string> nth_word(std::string_view text, std::size_t n);

// Case folding of keywords and typed words: only the letters A to Z are folded.
constexpr char fold_case(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

bool equal_ignoring_case(std::string_view a, std::string_view b);
