// The distinct words of a typed line, for matching every keyword of the datafile against
// all of them at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "keyword_starts.h"
#include "words.h"

struct line_word {
    std::string folded;          // the word with A-Z folded to lower case
    std::uint32_t count = 0;     // how often it occurs in the line
    std::size_t first_position;  // where it first occurs, counted in words from 0
};

struct line_words {
    std::vector<line_word> words;
    // What the block scan tests at every keyword start (keyword_starts.h).
    keyword_fingerprint fingerprint;

    // The line word equal to `keyword` without regard to case, or null. The keywords asked
    // for passed the fingerprint, which turns away nearly all that equal no typed word: a
    // filter of lengths and first and last bytes before the compare cost more than it saved.
    const line_word* find(std::string_view keyword) const {
        for (const line_word& word : words) {
            if (equals_folded(keyword, word.folded)) return &word;
        }
        return nullptr;
    }

    // Whether `keyword` is `folded` but for case, `folded` being folded already. Inline and
    // folding one side only, eight bytes at a time: every keyword that passes the fingerprint is
    // compared.
    static bool equals_folded(std::string_view keyword, std::string_view folded) {
        const std::size_t n = keyword.size();
        if (n != folded.size()) return false;
        if (n < 8) {
            for (std::size_t i = 0; i < n; ++i) {
                if (fold_case(keyword[i]) != folded[i]) return false;
            }
            return true;
        }
        std::uint64_t differ = 0;
        for (std::size_t at = 0; at + 8 < n; at += 8)
            differ |= folded_word_at(keyword.data() + at) ^ word_at(folded.data() + at);
        differ |= folded_word_at(keyword.data() + n - 8) ^ word_at(folded.data() + n - 8);
        return differ == 0;
    }
    static std::uint64_t word_at(const char* p) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        return word;
    }
    // The eight bytes at p with A-Z folded to a-z: bit 7 of a byte of `upper` is set when
    // the byte's low seven bits are 'A' to 'Z' and its bit 7 is clear.
    static std::uint64_t folded_word_at(const char* p) {
        constexpr std::uint64_t ONES = 0x0101010101010101ull;
        const std::uint64_t word = word_at(p);
        const std::uint64_t low7 = word & 0x7F * ONES;
        const std::uint64_t from_a = low7 + (0x80 - 'A') * ONES;      // bit 7: >= 'A'
        const std::uint64_t past_z = low7 + (0x80 - 'Z' - 1) * ONES;  // bit 7: > 'Z'
        const std::uint64_t upper = from_a & ~past_z & ~word & 0x80 * ONES;
        return word | upper >> 2;
    }
};

// Fills `set` (fresh) with the words of `line`. In place: the set is too large for a stack.
inline void words_of_line(std::string_view line, line_words& set) {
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
            add_to_fingerprint(set.fingerprint, folded);
            set.words.push_back({std::move(folded), 1, position});
        }
        ++position;
    });
}
