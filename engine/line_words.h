// The distinct words of a typed line, for matching every keyword of the datafile against
// all of them at once.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "words.h"

struct line_word {
    std::string folded;          // the word with A-Z folded to lower case
    std::uint32_t count = 0;     // how often it occurs in the line
    std::size_t first_position;  // where it first occurs, counted in words from 0
};

struct line_words {
    std::vector<line_word> words;
    // A keyword can only match when a word of its length and folded first byte exists;
    // this rejects almost every keyword without comparing anything.
    std::bitset<256 * 256> possible;

    static std::size_t filter_slot(std::size_t length, char first) {
        return (length & 0xFF) * 256 + static_cast<unsigned char>(fold_case(first));
    }

    const line_word* find(std::string_view keyword) const {
        if (keyword.size() > 255 || !possible[filter_slot(keyword.size(), keyword[0])]) {
            return nullptr;
        }
        for (const line_word& word : words) {
            if (equal_ignoring_case(keyword, word.folded)) return &word;
        }
        return nullptr;
    }
};

inline line_words words_of_line(std::string_view line) {
    line_words set;
    std::size_t position = 0;
    for_each_word(line, [&](std::string_view word) {
        std::string folded(word);
        for (char& c : folded)
            c = fold_case(c);
        bool seen = false;
        for (line_word& known : set.words) {
            if (known.folded == folded) {
                ++known.count;
                seen = true;
                break;
            }
        }
        if (!seen) {
            set.possible.set(line_words::filter_slot(folded.size(), folded[0]));
            set.words.push_back({std::move(folded), 1, position});
        }
        ++position;
    });
    return set;
}
