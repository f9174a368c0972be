// The candidate index's hash reads a text's own bytes and nothing around them: the same
// answer is hashed where it lies in a read of the datafile, followed by its keywords, and
// where it lies in the arena of texts, followed by another answer. It depends on its key.
// And the index, grown many times over, finds every candidate again, even when all their
// texts hash alike, whether the matches are added at once or held for a while.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "adding_candidates.h"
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

TEST(CandidateIndex, TheHashDependsOnItsKey) {
    const answer_hash_key one{1, 2, 3}, other{1, 2, 4};
    std::size_t differ = 0;
    for (const std::string& text :
         std::vector<std::string>{"", "a", "hello", "Hello everybody!", std::string(40, 'x')})
        differ += candidate_index::hash_with(one, text) != candidate_index::hash_with(other, text);
    EXPECT_EQ(differ, 5u);
}

// Texts of every length an answer's compare takes apart (under 8 bytes, 8 at a time, the
// overlapping last 8) against the same text with one byte changed anywhere, and against
// one a byte shorter.
TEST(CandidateIndex, TextsAreTheSameOnlyByteForByte) {
    for (std::size_t length = 0; length <= 40; ++length) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i)
            text += static_cast<char>('A' + i % 26);
        EXPECT_TRUE(candidate_index::same_text(text, std::string(text))) << length;
        for (std::size_t at = 0; at < length; ++at) {
            std::string other = text;
            other[at] = static_cast<char>(other[at] ^ 0x80);
            EXPECT_FALSE(candidate_index::same_text(text, other)) << length << ", at " << at;
        }
        if (length > 0) {
            EXPECT_FALSE(candidate_index::same_text(text, text.substr(0, length - 1))) << length;
        }
    }
}

// 32 bytes whose second 8 are the key's second word: the hash multiplies them with zero, so
// all such texts of one length hash alike under that key.
std::string colliding_text(std::size_t n, const answer_hash_key& key) {
    std::string text;
    for (int i = 0; i < 8; ++i)
        text += static_cast<char>('a' + ((n >> (4 * i)) & 15));
    for (int i = 0; i < 8; ++i)
        text += static_cast<char>((key.second >> (8 * i)) & 0xFF);
    return text + "-the same tail--";
}

std::string ordinary_text(std::size_t n, const answer_hash_key&) {
    return "Answer number " + std::to_string(n);
}

// How the matches reach the list: each added at once, as word-by-word lookup adds them, or
// held among the pending matches, as the one pass adds them, each reported from a read that
// is overwritten as soon as the match is reported.
enum class adding { at_once, held };

// Adds `count` distinct texts three times each, in rounds, and checks the whole list: each
// text once, with three hits and its first report. An index that lost a candidate as it
// grew would list its text twice; a held match that kept pointing into its read would list
// a text of the overwritten bytes.
void expect_every_text_once(std::string (*text_of)(std::size_t, const answer_hash_key&),
                            std::size_t count, adding how, std::size_t guess = 0) {
    const answer_hash_key drawn = answer_key;
    use_answer_hash_key({0x1234, 0x5678, 0x0123456789ABCDEFull});
    candidate_list list;
    candidate_texts texts;
    candidate_index index;
    std::vector<std::string> added;
    for (std::size_t n = 0; n < count; ++n)
        added.push_back(text_of(n, answer_key));
    pending_matches pending;
    std::string read;
    for (int round = 0; round < 3; ++round) {
        for (std::size_t n = 0; n < count; ++n) {
            index.expected = guess;
            if (how == adding::at_once) {
                add_to_candidate(list, texts, index, match{added[n], 1, round * count + n});
                continue;
            }
            read = added[n];
            pending.add(list, texts, index, read, 1, round * count + n);
            read.assign(read.size(), '#');
        }
    }
    pending.add_all(list, texts, index);
    ASSERT_EQ(list.size(), count);
    // Doubling leaves the table at most half full; a guess makes it at most four times larger.
    EXPECT_LE(index.size, 4 * 4 * count);
    std::map<std::string, const candidate*> listed;
    list.for_each([&](const candidate& c) { listed[std::string(texts.text(c.text_start))] = &c; });
    ASSERT_EQ(listed.size(), count);
    for (std::size_t n = 0; n < count; ++n) {
        const candidate* c = listed[added[n]];
        ASSERT_NE(c, nullptr) << added[n];
        EXPECT_EQ(c->hits, 3u) << added[n];
        EXPECT_EQ(c->first_report, n) << added[n];
    }
    use_answer_hash_key(drawn);
}

TEST(CandidateIndex, GrownManyTimesItFindsEveryCandidateAgain) {
    for (const adding how : {adding::at_once, adding::held})
        expect_every_text_once(ordinary_text, 20000, how);  // 1024 slots to start with
}

TEST(CandidateIndex, AGuessOfItsSizeGrowsItLittleFartherWhetherRightOrWrong) {
    // Too small, about right, far too large, and past anything a table could hold.
    for (const std::size_t guess :
         {std::size_t{1}, std::size_t{20000}, std::size_t{1} << 22, std::size_t{1} << 62}) {
        for (const adding how : {adding::at_once, adding::held})
            expect_every_text_once(ordinary_text, 20000, how, guess);
    }
}

TEST(CandidateIndex, TextsThatAllHashAlikeAreEachFoundAgain) {
    const answer_hash_key key{0x1234, 0x5678, 0x0123456789ABCDEFull};
    const std::uint32_t hash = candidate_index::hash_with(key, colliding_text(0, key));
    for (std::size_t n = 1; n < 100; ++n)
        ASSERT_EQ(candidate_index::hash_with(key, colliding_text(n, key)), hash);
    for (const adding how : {adding::at_once, adding::held})
        expect_every_text_once(colliding_text, 20000, how);
}

}  // namespace
