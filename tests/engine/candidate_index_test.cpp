// The candidate index's hash reads a text's own bytes and nothing around them: the same
// answer is hashed where it lies in a read of the datafile, followed by its keywords, and
// where it lies in the arena of texts, followed by another answer.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "candidate_index.h"

namespace {

// `text` in a buffer of its own size exactly, with `around` filling the bytes that a hash
// reading past either end would see (and that AddressSanitizer would report).
std::uint32_t hash_within(const std::string& text, char around) {
    const std::size_t pad = 32;
    const auto buffer = std::make_unique<char[]>(pad + text.size() + pad);
    std::memset(buffer.get(), around, pad + text.size() + pad);
    std::memcpy(buffer.get() + pad, text.data(), text.size());
    return candidate_index::hash_of({buffer.get() + pad, text.size()});
}

TEST(CandidateIndex, TheHashOfATextIsTheHashOfItsBytesAlone) {
    std::string text;
    for (std::size_t length = 0; length <= 80; ++length) {
        const std::uint32_t hash = candidate_index::hash_of(text);
        EXPECT_EQ(hash_within(text, '\0'), hash) << length << " bytes";
        EXPECT_EQ(hash_within(text, '|'), hash) << length << " bytes";
        EXPECT_EQ(hash_within(text, '\xFF'), hash) << length << " bytes";
        text += static_cast<char>('a' + length % 26);
    }
}

TEST(CandidateIndex, TextsThatDifferInOneByteHashApart) {
    // Not a promise that no two texts share a hash, but a check that every byte counts:
    // a change in any one byte of texts up to 80 long changes the hash.
    const std::string base(80, 'x');
    for (std::size_t length = 1; length <= base.size(); ++length) {
        const std::string text = base.substr(0, length);
        for (std::size_t at = 0; at < length; ++at) {
            std::string changed = text;
            changed[at] = 'y';
            EXPECT_NE(candidate_index::hash_of(changed), candidate_index::hash_of(text))
                << length << " bytes, byte " << at;
        }
    }
}

}  // namespace
