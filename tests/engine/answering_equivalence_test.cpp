// Answering a line in one pass over the datafile must give exactly what looking up every
// word on its own gives: the same candidates, hits and order, so the same debug listing,
// the same reply and the same number of random draws, whether the file is scanned whole
// or in parts side by side. Checked on generated datafiles.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "answering.h"
#include "candidate_index.h"
#include "candidate_memory.h"
#include "datafile.h"
#include "datafile_entries.h"
#include "datafile_mapping.h"
#include "keyword_starts.h"
#include "line_candidates.h"
#include "recording_edition.h"
#include "temporary_directory.h"
#include "word_by_word.h"

namespace {

// Makes datafiles and typed lines from a small vocabulary, so that words repeat, collide
// in different cases and tie often; every oddity a datafile can hold turns up now and then.
struct case_maker {
    std::mt19937 rng;

    explicit case_maker(unsigned seed) : rng(seed) {}

    std::size_t pick(std::size_t n) { return rng() % n; }
    bool chance(unsigned percent) { return pick(100) < percent; }

    template <class T>
    const T& one_of(const std::vector<T>& choices) {
        return choices[pick(choices.size())];
    }

    std::string mixed_case(std::string word) {
        for (char& c : word) {
            if (c >= 'a' && c <= 'z' && chance(30)) c = static_cast<char>(c - 32);
        }
        return word;
    }

    std::string word() {
        static const std::vector<std::string> vocabulary = {
            "hi",
            "hello",
            "bye",
            "a",
            "x",
            "end.",
            "end",
            "cat",
            "dog",
            "hi\r",
            "\xc3\xbc",
            "\xff",
            "b|c",
            "|",
            "tab\t",
            "z",
            std::string("n\0l", 3),
            "hello2",
            "hell",
            "HELLO",
        };
        if (chance(3)) return std::string(1 + pick(300), 'w');  // longer than any keyword
        return mixed_case(one_of(vocabulary));
    }

    std::string delimiters() {
        static const std::string set = " \n,-!?;:'`";
        std::string run;
        const std::size_t length = 1 + (chance(30) ? pick(4) : 0);
        for (std::size_t i = 0; i < length; ++i)
            run += set[pick(set.size())];
        return run;
    }

    // Words joined by delimiters, the delimiters sometimes at both ends too. Line ends are
    // left to the caller: inside a datafile line they would end it.
    std::string words(std::size_t count, bool in_datafile) {
        std::string text = chance(20) ? delimiters() : "";
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0) text += delimiters();
            text += word();
        }
        if (chance(20)) text += delimiters();
        if (in_datafile) std::erase(text, '\n');
        return text;
    }

    std::string answer() {
        static const std::vector<std::string> answers = {
            "",
            "A",
            "a",
            "B",
            "Hi there",
            "Well, hello - there!",
            "same",
            "Same",
            "x",
            "\xff\xfe",
            std::string("nul\0inside", 10),
        };
        if (chance(4)) return std::string(250 + pick(20), 'L') + static_cast<char>('a' + pick(3));
        return one_of(answers);
    }

    std::string entry_line() {
        const std::size_t kind = pick(100);
        if (kind < 5) return words(1 + pick(4), true);                         // no "|": no entry
        if (kind < 8) return "";                                               // empty line
        if (kind < 11) return answer() + "|" + std::string(260, 'k') + " hi";  // cut keyword part
        return answer() + "|" + words(pick(6), true);
    }

    // A line so long that it spans several reads of the datafile; its "|" may come late.
    std::string giant_line() {
        const std::size_t length = DATAFILE_READ_SIZE + pick(100 * 1024);
        if (chance(30)) return std::string(length, 'g') + "|hi hello";
        if (chance(20)) return std::string(length, 'g');
        return answer() + "|" + words(1 + pick(5), true) + " " + std::string(length, 'k');
    }

    std::string datafile() {
        std::string text;
        // Sometimes a long line without "|" first, so that the end of the first read of the
        // file falls inside one of the entries that follow it.
        if (chance(5)) text = std::string(DATAFILE_READ_SIZE - pick(3000), 'f') + "\n";
        const std::size_t entries = pick(60);
        const bool giant = chance(3);
        for (std::size_t i = 0; i < entries; ++i) {
            if (giant && pick(entries) == 0) text += giant_line();
            text += entry_line();
            text += chance(10) ? "\r\n" : "\n";
        }
        if (chance(30) && !text.empty()) text.pop_back();  // no final line end
        return text;
    }

    std::string typed_line() {
        std::string line = words(1 + pick(10), false);
        if (!chance(10)) line += '\n';
        return line;
    }
};

listed_answers collected(candidate_collector collect, const session& conversation,
                         std::string_view line) {
    return listed_candidates(collect(conversation.datafile.stream.get(), line));
}

// What the user sees of the line with debug mode on, and the next random number, which
// tells whether both ways drew equally often.
struct exchange {
    std::string output;
    int next_random;
    bool operator==(const exchange&) const = default;
};

exchange handled(session& conversation, candidate_collector collect, std::string line,
                 unsigned seed) {
    std::srand(seed);
    recorded_output.clear();
    handle_line(conversation, line, collect);
    return {recorded_output, std::rand()};
}

std::vector<instruction_set> available_instruction_sets() {
    std::vector<instruction_set> sets;
    for (const instruction_set set : EVERY_INSTRUCTION_SET) {
        if (instruction_set_available(set)) sets.push_back(set);
    }
    return sets;
}

// The datafile read and mapped: the small files here are mapped only when the mapping is
// asked for.
constexpr datafile_reading READINGS[] = {datafile_reading::pread, datafile_reading::mapped};

const char* reading_name(datafile_reading reading) {
    return reading == datafile_reading::mapped ? "mapped" : "read";
}

std::vector<std::pair<instruction_set, datafile_reading>> every_scan_and_reading() {
    std::vector<std::pair<instruction_set, datafile_reading>> pairs;
    for (const instruction_set set : available_instruction_sets()) {
        for (const datafile_reading reading : READINGS)
            pairs.emplace_back(set, reading);
    }
    return pairs;
}

// The widest, unless QUAZZLE_SCAN names another that the processor runs.
TEST(AnsweringEquivalence, TheWidestScanIsChosenAtStartUp) {
    instruction_set expected = available_instruction_sets().back();
    const char* const named = std::getenv("QUAZZLE_SCAN");
    for (const instruction_set set : available_instruction_sets()) {
        if (named && std::string(instruction_set_name(set)) == named) expected = set;
    }
    EXPECT_EQ(instruction_set_in_use(), expected);
}

// A scan's name, also for those this build has not (the ARM one on x86, and the reverse).
std::string scan_name(instruction_set set) {
    switch (set) {
        case instruction_set::portable:
            return "portable";
        case instruction_set::sse2:
            return "sse2";
        case instruction_set::avx2:
            return "avx2";
        case instruction_set::avx512:
            return "avx512";
        case instruction_set::avx512vbmi:
            return "avx512vbmi";
        case instruction_set::neon:
            return "neon";
    }
    return "unknown";
}

// Each scan the program has, on its own: run on generated datafiles whole and in parts, or,
// where the processor lacks it, skipped with its name in the test log.
class EveryScanPath : public testing::TestWithParam<instruction_set> {};

TEST_P(EveryScanPath, GivesWhatWordByWordGivesOrIsSkippedByName) {
    const instruction_set set = GetParam();
    if (!instruction_set_available(set)) {
        GTEST_SKIP() << "the " << scan_name(set) << " scan is not on this processor: not tested";
    }
    const instruction_set before = instruction_set_in_use();
    ASSERT_TRUE(use_instruction_set(set));
    temporary_directory directory;
    const std::string path = directory.file("quazzle.dat");
    for (unsigned seed = 1001; seed <= 1050; ++seed) {
        case_maker make(seed);
        write_file(path, make.datafile());
        const session conversation = use_datafile(path);
        std::FILE* const stream = conversation.datafile.stream.get();
        for (int n = 0; n < 4; ++n) {
            std::string line = make.typed_line();
            if (line.ends_with('\n')) line.pop_back();
            const listed_answers expected =
                listed_candidates(collect_candidates_word_by_word(stream, line));
            for (const datafile_reading reading : READINGS) {
                use_datafile_reading(reading);
                const std::string context = "seed " + std::to_string(seed) + ", line '" + line +
                                            "', " + reading_name(reading);
                ASSERT_EQ(listed_candidates(collect_candidates(stream, line)), expected) << context;
                ASSERT_EQ(listed_candidates(collect_candidates_in_parts(
                              stream, line, 3, part_scanning::one_after_another)),
                          expected)
                    << context << ", 3 parts";
            }
        }
    }
    use_datafile_reading(datafile_reading::by_size);
    use_instruction_set(before);
}

INSTANTIATE_TEST_SUITE_P(Scans, EveryScanPath, testing::ValuesIn(EVERY_INSTRUCTION_SET),
                         [](const testing::TestParamInfo<instruction_set>& scan) {
                             return scan_name(scan.param);
                         });

// The 300 seeds run in shards of consecutive seeds, each a test of its own, so that ctest
// runs them side by side.
constexpr unsigned SEEDS = 300;
constexpr unsigned SHARDS = 6;

class AnsweringEquivalenceSeeds : public testing::TestWithParam<unsigned> {};

TEST_P(AnsweringEquivalenceSeeds, OnePassGivesWhatWordByWordGives) {
    const unsigned shard = GetParam();
    const instruction_set widest = instruction_set_in_use();
    temporary_directory directory;
    const std::string path = directory.file("quazzle.dat");
    std::size_t lines_with_ties = 0;
    for (unsigned seed = 1 + shard * SEEDS / SHARDS; seed <= (shard + 1) * SEEDS / SHARDS; ++seed) {
        case_maker make(seed);
        const std::string datafile = make.datafile();
        write_file(path, datafile);
        session conversation = use_datafile(path);
        conversation.debug_mode = true;
        for (int n = 0; n < 4; ++n) {
            const std::string line = make.typed_line();
            const std::string context = "seed " + std::to_string(seed) + ", line '" + line + "'";
            const std::string without_end =
                line.ends_with('\n') ? line.substr(0, line.size() - 1) : line;

            const listed_answers one_pass =
                collected(collect_candidates, conversation, without_end);
            ASSERT_EQ(one_pass,
                      collected(collect_candidates_word_by_word, conversation, without_end))
                << context;
            // Every scan this processor runs, each over the file whole and cut into parts
            // scanned side by side, as a large one would be.
            for (const auto& [set, reading] : every_scan_and_reading()) {
                const std::string with_set =
                    context + ", " + instruction_set_name(set) + ", " + reading_name(reading);
                ASSERT_TRUE(use_instruction_set(set));
                use_datafile_reading(reading);
                ASSERT_EQ(collected(collect_candidates, conversation, without_end), one_pass)
                    << with_set;
                for (const std::size_t parts : {2u, 3u, 8u}) {
                    ASSERT_EQ(listed_candidates(collect_candidates_in_parts(
                                  conversation.datafile.stream.get(), without_end, parts)),
                              one_pass)
                        << with_set << ", " << parts << " parts";
                    // The threads' lists merged, however few processors this test may use.
                    ASSERT_EQ(listed_candidates(collect_candidates_in_parts(
                                  conversation.datafile.stream.get(), without_end, parts,
                                  part_scanning::one_after_another)),
                              one_pass)
                        << with_set << ", " << parts << " parts one after another";
                }
                ASSERT_EQ(handled(conversation, collect_candidates, line, seed),
                          handled(conversation, collect_candidates_word_by_word, line, seed))
                    << with_set;
            }
            use_instruction_set(widest);
            use_datafile_reading(datafile_reading::by_size);

            std::uint32_t most = 0, at_most = 0;
            for (const auto& [text, hits] : one_pass) {
                if (hits > most) most = hits, at_most = 0;
                if (hits == most) ++at_most;
            }
            if (at_most > 1) ++lines_with_ties;
        }
    }
    // The cases must exercise the random tie-break, not just agree on nothing: more than 100
    // lines of all the seeds, a share of that in each shard.
    EXPECT_GT(lines_with_ties, 100u / SHARDS);
}

line_candidates collect_in_three_parts(std::FILE* datafile, std::string_view line) {
    return collect_candidates_in_parts(datafile, line, 3);
}
line_candidates collect_in_eight_parts(std::FILE* datafile, std::string_view line) {
    return collect_candidates_in_parts(datafile, line, 8);
}
// Eight parts whose lists are merged even where only one processor may be used.
line_candidates collect_in_eight_merged_parts(std::FILE* datafile, std::string_view line) {
    return collect_candidates_in_parts(datafile, line, 8, part_scanning::one_after_another);
}

// Thousands of tied answers, first reported by different words and spread over the file:
// the tie that the draw picks is found without ordering them, and must be the one that
// word-by-word lookup, which lists them in order, picks.
TEST(AnsweringEquivalence, ThousandsOfTiesDrawTheSameAnswer) {
    temporary_directory directory;
    const std::string path = directory.file("quazzle.dat");
    std::string datafile;
    std::mt19937 rng(7);
    for (int i = 0; i < 30000; ++i) {
        const char* const keywords[] = {"alpha", "beta", "gamma", "other"};
        datafile += "Answer " + std::to_string(i) + "|" + keywords[rng() % 4] + "\n";
    }
    write_file(path, datafile);
    session conversation = use_datafile(path);
    for (const std::string line : {"beta alpha\n", "gamma\n", "gamma beta alpha\n"}) {
        for (unsigned seed = 1; seed <= 20; ++seed) {
            const exchange word_by_word =
                handled(conversation, collect_candidates_word_by_word, line, seed);
            ASSERT_FALSE(word_by_word.output.empty());
            for (const candidate_collector collect :
                 {collect_candidates, collect_in_three_parts, collect_in_eight_parts,
                  collect_in_eight_merged_parts}) {
                ASSERT_EQ(handled(conversation, collect, line, seed), word_by_word)
                    << line << ", seed " << seed;
            }
        }
    }
}

// A line whose candidates outgrow what it takes from the heap, on one or two threads, takes
// the rest from a reservation of huge pages shared by the threads, and from the heap again
// once it has used up the reservation too: the listing is word by word's all the same, read
// or mapped. A line that stays within the heap's share reserves nothing, nor a line on a
// datafile too small to reserve for.
TEST(AnsweringEquivalence, CandidatesBeyondTheHeapsShareAreListedAsWordByWordLists) {
    struct datafile_case {
        const char* name;
        int entries;
        std::string (*entry)(int i);
        const char* line;
        bool reserved;      // whether the line takes memory from a reservation
        bool past_the_end;  // and more than it holds
    };
    const auto sentence = [](int i) {
        // Some answers come twice, with more hits the second time; a few have a rare word.
        return "Hello everybody, this is answer number " + std::to_string(i % 97000) + ".|" +
               (i % 2 == 0 ? "everybody" : "everybody hello") + (i % 1000 == 0 ? " rare" : "") +
               "\n";
    };
    const auto number = [](int i) { return std::to_string(i) + "|k hello\n"; };
    const datafile_case cases[] = {
        {"100,000 sentences", 100000, sentence, "everybody hello", true, false},
        {"470,000 numbers", 470000, number, "k", true, true},
        {"20,000 sentences", 20000, sentence, "hello everybody", false, false},
        {"100,000 sentences, 100 answers", 100000, sentence, "rare", false, false},
    };
    temporary_directory directory;
    const std::string path = directory.file("quazzle.dat");
    for (const datafile_case& made : cases) {
        std::string datafile;
        for (int i = 0; i < made.entries; ++i)
            datafile += made.entry(i);
        write_file(path, datafile);
        const session conversation = use_datafile(path);
        std::FILE* const stream = conversation.datafile.stream.get();
        const listed_answers expected =
            listed_candidates(collect_candidates_word_by_word(stream, made.line));
        ASSERT_FALSE(expected.empty()) << made.name;
        for (const datafile_reading reading : READINGS) {
            use_datafile_reading(reading);
            for (const auto& [parts, how] : {std::pair{1u, part_scanning::side_by_side},
                                             std::pair{2u, part_scanning::side_by_side},
                                             std::pair{2u, part_scanning::one_after_another}}) {
                const std::string context = std::string(made.name) + ", " + reading_name(reading) +
                                            ", " + std::to_string(parts) + " parts";
                const line_candidates collected =
                    collect_candidates_in_parts(stream, made.line, parts, how);
                ASSERT_EQ(listed_candidates(collected), expected) << context;
                ASSERT_TRUE(collected.memory) << context;
                const candidate_memory& memory = *collected.memory;
                EXPECT_EQ(memory.reserved != nullptr, made.reserved) << context;
                EXPECT_EQ(memory.reserved && memory.bumped > 0, made.reserved) << context;
                EXPECT_EQ(memory.bumped > memory.reserved_bytes, made.past_the_end) << context;
            }
        }
    }
    use_datafile_reading(datafile_reading::by_size);
}

// The answers' hash key decides only where candidates lie in the indexes and which thread
// merges them: the listing, the reply and the draws are the same under any key. Under a key
// that the answers were made against, all of them hash alike, and are still told apart.
TEST(AnsweringEquivalence, NoKeyOfTheAnswersHashChangesAnAnswer) {
    const answer_hash_key drawn = answer_key;
    const answer_hash_key known{0x1234, 0x5678, 0x0123456789ABCDEFull};
    temporary_directory directory;
    const std::string path = directory.file("quazzle.dat");
    std::string datafile;
    std::mt19937 rng(11);
    for (std::size_t i = 0; i < 6000; ++i) {
        std::string answer;  // 32 bytes; the second 8 make the hash forget the first 8
        for (int b = 0; b < 8; ++b)
            answer += static_cast<char>('a' + ((i >> (4 * b)) & 15));
        for (int b = 0; b < 8; ++b)
            answer += static_cast<char>((known.second >> (8 * b)) & 0xFF);
        answer += "-the same tail--";
        const char* const keywords[] = {"alpha", "beta", "alpha beta", "other"};
        datafile += answer + "|" + keywords[rng() % 4] + "\n";
        if (i % 7 == 0) datafile += answer + "|beta\n";  // more hits for some
    }
    write_file(path, datafile);
    session conversation = use_datafile(path);
    conversation.debug_mode = true;
    for (const std::string line : {"beta alpha\n", "alpha\n", "other beta\n"}) {
        const exchange word_by_word =
            handled(conversation, collect_candidates_word_by_word, line, 5);
        for (const answer_hash_key& key : {known, answer_hash_key{1, 2, 3}, drawn}) {
            use_answer_hash_key(key);
            for (const candidate_collector collect :
                 {collect_candidates, collect_in_three_parts, collect_in_eight_merged_parts}) {
                ASSERT_EQ(handled(conversation, collect, line, 5), word_by_word) << line;
            }
        }
    }
    use_answer_hash_key(drawn);
}

// Matches on their way into a thread's list: tens of thousands of distinct answers, whose
// matches wait in the ring while the scan goes on; answers that come again at once and a
// few lines later, reached by words of the typed line in another order than before; runs of
// one answer, longer than the ring, that the candidate at hand takes, the last line of each
// reached by an earlier typed word (its first report must win); and lines longer than a
// read, whose answers are collected apart from the read or the mapping and must be copied
// before they wait. Every scan, read and mapped, whole and in parts, against word by word.
TEST(AnsweringEquivalence, MatchesHeldOnTheirWayGiveWhatWordByWordGives) {
    temporary_directory directory;
    const std::string path = directory.file("quazzle.dat");
    std::string datafile;
    const char* const keywords[] = {"alpha", "beta", "gamma alpha", "beta, alpha", "other"};
    for (std::size_t i = 0; i < 40000; ++i) {
        const std::string answer = "Answer number " + std::to_string(i);
        datafile += answer + "|" + keywords[i % 5] + "\n";
        if (i % 50 == 0) {  // the same answer again at once, then three lines later
            datafile += answer + "|gamma\n";
            datafile += "Between " + std::to_string(i) + "|beta\n";
            datafile += "Between " + std::to_string(i) + " and more|alpha\n";
            datafile += answer + "|beta gamma\n";
        }
        if (i % 1000 == 0) {  // a run of one answer, whose last line has an earlier typed word
            for (int n = 0; n < 12; ++n)
                datafile += "Run " + std::to_string(i) + (n < 11 ? "|alpha\n" : "|gamma\n");
        }
        if (i % 9000 == 8999) {
            datafile += "Long line " + std::to_string(i) + "|alpha beta " +
                        std::string(DATAFILE_READ_SIZE + 1000, 'k') + " gamma\n";
        }
    }
    write_file(path, datafile);
    session conversation = use_datafile(path);
    std::FILE* const stream = conversation.datafile.stream.get();
    const instruction_set widest = instruction_set_in_use();
    for (const std::string line : {"alpha", "gamma beta alpha", "beta Gamma"}) {
        const listed_answers expected =
            listed_candidates(collect_candidates_word_by_word(stream, line));
        ASSERT_GT(expected.size(), 20000u);
        for (const auto& [set, reading] : every_scan_and_reading()) {
            const std::string context =
                line + ", " + instruction_set_name(set) + ", " + reading_name(reading);
            ASSERT_TRUE(use_instruction_set(set));
            use_datafile_reading(reading);
            ASSERT_EQ(listed_candidates(collect_candidates(stream, line)), expected) << context;
            ASSERT_EQ(listed_candidates(collect_candidates_in_parts(
                          stream, line, 3, part_scanning::one_after_another)),
                      expected)
                << context << ", 3 parts";
        }
    }
    use_instruction_set(widest);
    use_datafile_reading(datafile_reading::by_size);
}

INSTANTIATE_TEST_SUITE_P(Shards, AnsweringEquivalenceSeeds, testing::Range(0u, SHARDS),
                         [](const testing::TestParamInfo<unsigned>& shard) {
                             return "Seeds" + std::to_string(1 + shard.param * SEEDS / SHARDS) +
                                    "To" + std::to_string((shard.param + 1) * SEEDS / SHARDS);
                         });

}  // namespace
