// The word splitter and case folding: which bytes delimit words and which letters fold. A
// new delimiter or folding rule joins these tables.
#include "words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> split(std::string_view text) {
    std::vector<std::string> words;
    for_each_word(text, [&](std::string_view word) { words.emplace_back(word); });
    return words;
}

struct split_case {
    std::string text;
    std::vector<std::string> words;
};

TEST(WordSplitter, SplitsOnTheTenDelimitersOnly) {
    const std::vector<split_case> cases = {
        {"", {}},
        {" \n,-!?;:'`", {}},
        {"hi, hello", {"hi", "hello"}},
        {"  leading and trailing  \n", {"leading", "and", "trailing"}},
        {"a,,--b!?c;:d'e`f", {"a", "b", "c", "d", "e", "f"}},
        // Full stops, tabs, carriage returns, bars and high bytes belong to words.
        {"end. tab\there cr\r x|y caf\xc3\xa9",
         {"end.", "tab\there", "cr\r", "x|y", "caf\xc3\xa9"}},
        {"CaSe KePt", {"CaSe", "KePt"}},
        {std::string("nul\0byte", 8), {std::string("nul\0byte", 8)}},
    };
    for (const split_case& c : cases) {
        EXPECT_EQ(split(c.text), c.words) << "text: " << c.text;
        EXPECT_EQ(count_words(c.text), c.words.size()) << "text: " << c.text;
        for (std::size_t n = 0; n <= c.words.size(); ++n) {
            const auto word = nth_word(c.text, n);
            if (n < c.words.size()) {
                ASSERT_TRUE(word.has_value());
                EXPECT_EQ(*word, c.words[n]);
            } else {
                EXPECT_FALSE(word.has_value());
            }
        }
    }
}

TEST(WordSplitter, FoldsOnlyAsciiLetters) {
    EXPECT_TRUE(equal_ignoring_case("HeLLo", "hello"));
    EXPECT_TRUE(equal_ignoring_case("AZ", "az"));
    EXPECT_FALSE(equal_ignoring_case("hello.", "hello"));
    EXPECT_FALSE(equal_ignoring_case("\xc3\x89", "\xc3\xa9"));  // no folding above 127
    EXPECT_FALSE(equal_ignoring_case("@[", "`{"));              // neighbours of A-Z stay
}

}  // namespace
