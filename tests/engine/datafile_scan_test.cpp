// The pieces of the one-pass scan: byte bits must mark what the plain tests mark, and
// splitting words out of the bits must give the word splitter's words, wherever the words
// fall against the 64-bit words of the maps.
#include "datafile_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "words.h"

namespace {

TEST(ByteBits, MarkWhatThePlainTestsMark) {
    std::string block(64, 'a');
    for (int c = 0; c < 256; ++c) {
        for (std::size_t at : {0u, 15u, 16u, 33u, 63u}) {
            block[at] = static_cast<char>(c);
            const byte_bits fast = byte_bits_64(block.data());
            const byte_bits plain = byte_bits_64_bytewise(block.data());
            ASSERT_EQ(fast.line_ends, plain.line_ends) << "byte " << c << " at " << at;
            ASSERT_EQ(fast.delimiters, plain.delimiters) << "byte " << c << " at " << at;
            block[at] = 'a';
        }
    }
    EXPECT_EQ(byte_bits_64_bytewise(std::string(64, '\n').data()).delimiters, ~0ull);
}

std::vector<std::string> split_by_bits(std::string_view text) {
    std::vector<std::string> words;
    for_each_keyword(text, [&](std::size_t start, std::size_t length) {
        words.emplace_back(text.substr(start, length));
    });
    return words;
}

std::vector<std::string> split(std::string_view text) {
    std::vector<std::string> words;
    for_each_word(text, [&](std::string_view word) { words.emplace_back(word); });
    return words;
}

// Texts of runs of one byte, so that there are long words and long runs of delimiters,
// followed by BYTE_BITS_SLACK bytes of the same kind.
struct text_maker {
    std::mt19937 rng{7};
    // Every delimiter, its neighbours in the byte table, and bytes of every kind.
    const std::string bytes =
        std::string(" \n,-!?;:'`\"#+./<>@[]{}|\t\r\x7f\x80\xa0\xff") + std::string(1, '\0') + "aZz";

    std::string text(std::size_t size) {
        std::string made;
        while (made.size() < size + BYTE_BITS_SLACK)
            made.append(1 + rng() % (rng() % 4 == 0 ? 80 : 4), bytes[rng() % bytes.size()]);
        made.resize(size + BYTE_BITS_SLACK);
        return made;
    }
};

TEST(DatafileScan, WordsFromTheBitsAreTheWordSplittersWords) {
    text_maker make;
    for (int n = 0; n < 3000; ++n) {
        const std::size_t size = make.rng() % 300;
        const std::string text = make.text(size);
        const std::string_view counted(text.data(), size);
        ASSERT_EQ(split_by_bits(counted), split(counted)) << "case " << n;
    }
}

TEST(DatafileScan, FindsTheFirstBarOrLineEnd) {
    text_maker make;
    for (int n = 0; n < 3000; ++n) {
        const std::size_t size = make.rng() % 100;
        const std::string text = make.text(size);
        const std::string_view counted(text.data(), size);
        const std::size_t from = make.rng() % (size + 1);
        EXPECT_EQ(find_bar_or_line_end(text.data(), from, size),
                  std::min(counted.find_first_of("|\n", from), size))
            << "case " << n;
    }
}

}  // namespace
