// The bit-mask keyword split must give exactly the word splitter's words, wherever the
// words fall against its 64-byte blocks and whatever lies in the bytes after the text.
#include "keyword_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "words.h"

namespace {

std::vector<std::string> split_by_masks(std::string_view text) {
    std::vector<std::string> words;
    for_each_keyword(text, [&](std::size_t offset, std::size_t length) {
        words.emplace_back(text.substr(offset, length));
    });
    return words;
}

std::vector<std::string> split_by_splitter(std::string_view text) {
    std::vector<std::string> words;
    for_each_word(text, [&](std::string_view word) { words.emplace_back(word); });
    return words;
}

TEST(KeywordScan, SplitsAsTheWordSplitterDoes) {
    // Every delimiter, its neighbours in the byte table, and bytes of every kind.
    const std::string bytes =
        std::string(" \n,-!?;:'`\"#+./<>@[]{}|\t\r\x7f\x80\xa0\xff") + std::string(1, '\0') + "aZz";
    std::mt19937 rng(7);
    for (int n = 0; n < 3000; ++n) {
        const std::size_t size = rng() % 300;
        // Runs of one byte make long words and long delimiter runs across block edges.
        std::string buffer;
        while (buffer.size() < size + KEYWORD_SCAN_SLACK)
            buffer.append(1 + rng() % (rng() % 4 == 0 ? 80 : 4), bytes[rng() % bytes.size()]);
        const std::string_view text(buffer.data(), size);
        ASSERT_EQ(split_by_masks(text), split_by_splitter(text)) << "case " << n;
    }
}

TEST(KeywordScan, DelimiterBitsAgreeForEveryByte) {
    std::string block(64, 'a');
    for (int c = 0; c < 256; ++c) {
        for (std::size_t at : {0u, 15u, 16u, 33u, 63u}) {
            block[at] = static_cast<char>(c);
            ASSERT_EQ(delimiter_bits_64(block.data()), delimiter_bits_64_bytewise(block.data()))
                << "byte " << c << " at " << at;
            block[at] = 'a';
        }
    }
}

}  // namespace
