// The pieces of the one-pass scan: byte bits must mark what the plain tests mark, and
// splitting words out of the bits must give the word splitter's words, wherever the words
// fall against the 64-bit words of the maps. Parts of a file, scanned one after the other,
// must give every entry exactly once, wherever the boundaries fall.
#include "datafile_scan.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "datafile_mapping.h"
#include "line_words.h"
#include "temporary_directory.h"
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

// A keyword equals a typed word but for the case of A-Z, whatever byte stands against
// whatever other at any place of a word compared byte by byte (under 8 bytes) or 8 bytes at
// a time: each pair of bytes against equal_ignoring_case, in the first and last of those
// 8 bytes and in the overlapping last word.
TEST(DatafileScan, KeywordsEqualTypedWordsButForTheCaseOfAToZ) {
    for (const std::size_t length : {1u, 7u, 8u, 9u, 16u, 21u}) {
        for (const std::size_t at : {std::size_t{0}, length / 2, length - 1}) {
            for (int c = 0; c < 256; ++c) {
                for (int d = 0; d < 256; ++d) {
                    std::string keyword(length, 'q');
                    std::string typed(length, 'Q');
                    keyword[at] = static_cast<char>(c);
                    typed[at] = static_cast<char>(d);
                    std::string folded = typed;
                    for (char& b : folded)
                        b = fold_case(b);
                    ASSERT_EQ(line_words::equals_folded(keyword, folded),
                              equal_ignoring_case(keyword, typed))
                        << length << " bytes, " << c << " against " << d << " at " << at;
                }
            }
        }
    }
    EXPECT_FALSE(line_words::equals_folded("abcdefgh", "abcdefg"));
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

// One reported keyword: the entry's answer, where its line starts, the keyword.
using keyword_report = std::tuple<std::string, std::uint64_t, std::string>;

// A fingerprint that lets every keyword through.
keyword_fingerprint every_keyword() {
    keyword_fingerprint fingerprint;
    for (keyword_byte_tables& tables : fingerprint.byte_tables) {
        for (std::size_t at = 0; at < KEYWORD_BYTES_TESTED; ++at) {
            std::fill(std::begin(tables.low[at]), std::end(tables.low[at]), 0xFF);
            std::fill(std::begin(tables.high[at]), std::end(tables.high[at]), 0xFF);
            std::fill(std::begin(tables.bytes[at]), std::end(tables.bytes[at]), 0xFF);
        }
    }
    std::fill(std::begin(fingerprint.bits), std::end(fingerprint.bits), ~std::uint64_t{0});
    return fingerprint;
}

// The reports of the scan with instruction set `set`, from reads of the file or, `mapped`,
// from its mapping.
std::vector<keyword_report> scanned_with(instruction_set set, int fd,
                                         const std::vector<datafile_part>& parts,
                                         const keyword_fingerprint& fingerprint = every_keyword(),
                                         bool mapped = false) {
    static datafile_read_buffer reads;
    const instruction_set widest = instruction_set_in_use();
    EXPECT_TRUE(use_instruction_set(set));
    const datafile_reading reading = datafile_reading_in_use();
    use_datafile_reading(datafile_reading::mapped);
    const off_t size = datafile_size(fd);
    datafile_mapping mapping = mapped ? map_datafile(fd, size, 1) : datafile_mapping{};
    use_datafile_reading(reading);
    EXPECT_EQ(mapping.bytes != nullptr, mapped && size > 0);
    std::vector<keyword_report> reports;
    const auto report = [&](std::string_view answer, std::uint64_t line_start,
                            std::string_view keyword) {
        reports.emplace_back(answer, line_start, keyword);
    };
    for (const datafile_part& part : parts) {
        if (mapping.bytes) {
            for_each_mapped_datafile_keyword(mapping.bytes, size, part, reads, fingerprint, report);
        } else {
            for_each_datafile_keyword(fd, part, reads, fingerprint, report);
        }
    }
    unmap_datafile(mapping);
    use_instruction_set(widest);
    // A keyword shortened by the cut of a long keyword part may come before the others of
    // its line: the reports are compared in order of the lines and then of the texts.
    std::sort(reports.begin(), reports.end());
    return reports;
}

// The portable scan runs on any processor, every scan has a name of its own, and the scan
// in use is one of them: the differential tests below then compare at least two scans
// wherever a processor's own is built.
TEST(KeywordScans, ThePortableScanRunsEverywhereAndEachScanHasItsName) {
    EXPECT_TRUE(instruction_set_available(instruction_set::portable));
    EXPECT_TRUE(instruction_set_available(instruction_set_in_use()));
    std::set<std::string> names;
    for (const instruction_set set : EVERY_INSTRUCTION_SET) {
        if (instruction_set_available(set)) {
            EXPECT_TRUE(names.insert(instruction_set_name(set)).second);
            EXPECT_NE(std::string(instruction_set_name(set)), "?");
        }
    }
#if defined(__x86_64__) || defined(__aarch64__)
    EXPECT_GE(names.size(), 2u);
#endif
}

// The reports of the scan that answering uses, after checking that every other scan this
// processor runs gives the same, from reads and from the file's mapping.
std::vector<keyword_report> scanned(int fd, const std::vector<datafile_part>& parts) {
    const std::vector<keyword_report> reports = scanned_with(instruction_set_in_use(), fd, parts);
    for (const instruction_set set : EVERY_INSTRUCTION_SET) {
        if (instruction_set_available(set)) {
            EXPECT_EQ(scanned_with(set, fd, parts), reports)
                << "instruction set " << instruction_set_name(set);
            EXPECT_EQ(scanned_with(set, fd, parts, every_keyword(), true), reports)
                << "instruction set " << instruction_set_name(set) << ", mapped";
        }
    }
    return reports;
}

// The same from the file's text, line by line with the plain word splitter.
std::vector<keyword_report> modelled(const std::string& text) {
    std::vector<keyword_report> reports;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line(text.data() + start, end - start);
        const std::size_t bar = line.find('|');
        if (bar != std::string_view::npos) {
            const std::string answer(cut_answer(line.substr(0, bar)));
            for_each_word(cut_keyword_part(line.substr(bar + 1)), [&](std::string_view word) {
                reports.emplace_back(answer, start, word);
            });
        }
        start = end + 1;
    }
    std::sort(reports.begin(), reports.end());
    return reports;
}

class DatafileParts : public ::testing::Test {
protected:
    temporary_directory directory;
    std::string text;
    int fd = -1;

    void write(std::string content) {
        text = std::move(content);
        write_file(directory.file("quazzle.dat"), text);
        fd = open(directory.file("quazzle.dat").c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
    }
    void TearDown() override {
        if (fd >= 0) close(fd);
    }
};

TEST_F(DatafileParts, TwoPartsGiveEveryEntryOnceWhereverTheyAreCut) {
    // Short lines, lines without "|", empty lines, CRLF, a line longer than one read, and
    // a last line without a line end.
    const std::string head = "a|one two\nb|three\n\nno bar here\nc|\n|four\r\nd|five, six\n";
    const std::string giant = "g|seven " + std::string(DATAFILE_READ_SIZE + 1000, 'x') + " eight\n";
    const std::string tail = "e|nine\nf|ten eleven";
    write(head + giant + tail);
    const std::vector<keyword_report> whole = modelled(text);
    ASSERT_EQ(scanned(fd, {datafile_part{}}), whole);

    std::vector<off_t> cuts;
    for (std::size_t at = 0; at <= head.size() + 10; ++at)
        cuts.push_back(static_cast<off_t>(at));
    for (std::size_t at = head.size() + 10; at < head.size() + giant.size(); at += 4099)
        cuts.push_back(static_cast<off_t>(at));
    for (std::size_t at = head.size() + giant.size() - 10; at <= text.size() + 2; ++at)
        cuts.push_back(static_cast<off_t>(at));
    for (const off_t cut : cuts) {
        ASSERT_EQ(scanned(fd, {{0, cut}, {cut, datafile_part{}.to}}), whole) << "cut at " << cut;
    }
}

TEST_F(DatafileParts, KeywordPartsLongerThanTheLimitAreCutWhereverTheCutFalls) {
    // The cut after 254 bytes of keyword part falls into words, onto delimiters and just
    // before and after them, with answers of every length up to past their own limit.
    std::mt19937 rng(5);
    std::string content;
    for (int line = 0; line < 600; ++line) {
        content += std::string(rng() % 300, 'a') + (rng() % 2 ? "|" : "|x|");
        const std::size_t length = 240 + rng() % 40;
        std::string keyword_part;
        while (keyword_part.size() < length)
            keyword_part += std::string(1 + rng() % 9, "wW"[rng() % 2]) + " ,"[rng() % 2];
        content += keyword_part + (rng() % 3 ? "\n" : "\r\n");
    }
    write(content);
    ASSERT_EQ(scanned(fd, {datafile_part{}}), modelled(text));
}

TEST_F(DatafileParts, EachKeywordIsGivenTheAnswerBeforeItsLinesFirstBar) {
    // Answers of every length up to past two blocks of 64 bytes, so that the line's start,
    // its first bar and further bars fall on every side of the blocks before a keyword;
    // keyword parts that hold bars themselves, also in the file's first line.
    std::string content = "a|b " + std::string(60, 'k') + " c|d " + std::string(70, 'k') + " e\n";
    for (std::size_t length = 0; length < 150; ++length) {
        content += std::string(length, "aA"[length % 2]) + "|";
        if (length % 3 == 0) content += "b|c ";
        content += std::string(length % 70, 'k') + " w|x y\n";
    }
    write(content);
    ASSERT_EQ(scanned(fd, {datafile_part{}}), modelled(text));
}

TEST_F(DatafileParts, NthPartsCoverTheFileWithoutGapsOrOverlaps) {
    std::mt19937 rng(11);
    std::string content;
    for (int i = 0; i < 400; ++i)
        content += std::string(rng() % 4, 'a') + "|" + std::string(1 + rng() % 6, 'k') + " z\n";
    write(content);
    const std::vector<keyword_report> whole = modelled(text);
    for (std::size_t count = 1; count <= MAX_DATAFILE_PARTS; ++count) {
        std::vector<datafile_part> parts;
        for (std::size_t n = 0; n < count; ++n) {
            parts.push_back(nth_datafile_part(static_cast<off_t>(text.size()), count, n));
            if (n > 0) {
                EXPECT_EQ(parts[n].from, parts[n - 1].to);
            }
        }
        EXPECT_EQ(parts.front().from, 0);
        EXPECT_EQ(parts.back().to, datafile_part{}.to);  // the last reads on to the end
        EXPECT_EQ(scanned(fd, parts), whole) << count << " parts";
    }
    // A file smaller than the number of parts leaves some parts empty.
    for (std::size_t n = 0; n < 8; ++n) {
        const datafile_part part = nth_datafile_part(3, 8, n);
        EXPECT_LE(part.from, part.to);
        EXPECT_LE(part.from, 3);
    }
}

TEST_F(DatafileParts, FingerprintsLetThroughEveryKeywordThatEqualsATypedWord) {
    // Words of every first byte and case, so that the typed words fill one set of pair
    // tables, two, and more than two can hold one first byte each; of one to five bytes,
    // so that each byte the tables hold is a word's own, a delimiter after it, or any.
    // (Up to six first bytes, the AVX-512VBMI scan looks the classes up with the first byte.)
    std::mt19937 rng(13);
    std::vector<std::string> vocabulary;
    for (const char first : std::string("aAbBcdefghijklmnopqrstuvwxyzZ019_\x80\xc3\xff|")) {
        for (const char* rest : {"", "a", "E", "ne", "\xbc", "|b", "nE\xbc", "a|bC"})
            vocabulary.push_back(first + std::string(rest));
    }
    std::string content;
    for (int line = 0; line < 3000; ++line) {
        content += "answer " + std::to_string(line % 50) + "|";
        for (std::size_t n = rng() % 8; n > 0; --n)
            content += vocabulary[rng() % vocabulary.size()] + " ,-"[rng() % 3];
        content += '\n';
    }
    write(content);
    const std::vector<keyword_report> every = modelled(text);
    const auto folded = [](std::string word) {
        for (char& c : word)
            c = fold_case(c);
        return word;
    };
    for (const std::size_t count : {1u, 5u, 6u, 7u, 8u, 9u, 16u, 17u, 40u}) {
        std::vector<std::string> typed;
        keyword_fingerprint fingerprint;
        for (std::size_t n = 0; n < count; ++n) {
            typed.push_back(folded(vocabulary[rng() % vocabulary.size()]));
            add_to_fingerprint(fingerprint, typed.back());
        }
        const auto equal_to_typed = [&](std::vector<keyword_report> reports) {
            std::erase_if(reports, [&](const keyword_report& report) {
                return std::find(typed.begin(), typed.end(), folded(std::get<2>(report))) ==
                       typed.end();
            });
            return reports;
        };
        for (const instruction_set set : EVERY_INSTRUCTION_SET) {
            if (!instruction_set_available(set)) continue;
            EXPECT_EQ(equal_to_typed(scanned_with(set, fd, {datafile_part{}}, fingerprint)),
                      equal_to_typed(every))
                << count << " typed words, instruction set " << instruction_set_name(set);
        }
    }
}

}  // namespace
