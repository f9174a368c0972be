/*
 * Counts, picks and compares words, leaving the split to for_each_word and the folding to
 * fold_case.
 */
#include "words.h"

std::size_t count_words(std::string_view text) {
    std::size_t count = 0;
    for_each_word(text, [&](std::string_view) { ++count; });
    return count;
}

std::optional<std::string> nth_word(std::string_view text, std::size_t n) {
    std::optional<std::string> found;
    std::size_t index = 0;
    for_each_word(text, [&](std::string_view word) {
        // The scan cannot stop early, so index runs on past n: "/file a b" with n = 1 keeps "a".
        if (index++ == n) found.emplace(word);
    });
    return found;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (fold_case(a[i]) != fold_case(b[i])) return false;
    }
    return true;
}
