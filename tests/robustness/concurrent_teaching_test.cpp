// Two quazzle-portable processes teaching into the same datafile at the same time: every
// entry must end up in the file exactly once, each on a line of its own, and an append that
// fails must take back only its own partial entry.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <latch>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "program_run.h"
#include "session_texts.h"
#include "temporary_directory.h"

namespace {

const std::string PROGRAM = QUAZZLE_PORTABLE;

constexpr std::size_t ENTRIES_EACH = 3000;

struct teacher {
    std::string name;
    std::optional<rlim_t> file_size_limit;
    std::size_t entries = ENTRIES_EACH;
};

// Entries long enough that two of them mixed would be plain to see.
std::string keywords_of(const std::string& who, std::size_t i) {
    return who + "-keyword-" + std::to_string(i);
}
std::string answer_of(const std::string& who, std::size_t i) {
    return "Answer " + std::to_string(i) + " from " + who + " " + std::string(60, who[0]);
}

std::string teaching_session(const teacher& who) {
    std::string input;
    for (std::size_t i = 0; i < who.entries; ++i)
        input += teaching_input(keywords_of(who.name, i), answer_of(who.name, i));
    return input;
}

// Runs the teachers at the same moment against quazzle.dat in `directory`.
std::vector<program_result> teach_together(const temporary_directory& directory,
                                           const std::vector<teacher>& teachers) {
    std::vector<program_result> results(teachers.size());
    std::vector<std::string> inputs;
    for (const teacher& t : teachers)
        inputs.push_back(teaching_session(t));
    std::latch start(static_cast<std::ptrdiff_t>(teachers.size()));
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < teachers.size(); ++i) {
        threads.emplace_back([&, i] {
            program_options options;
            options.directory = directory.path.string();
            options.input = inputs[i];
            options.file_size_limit = teachers[i].file_size_limit;
            options.timeout_ms = 60000;
            start.arrive_and_wait();
            results[i] = run_program(PROGRAM, options);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    return results;
}

// How often each line occurs in the file.
std::map<std::string, std::size_t> line_counts(const std::string& text) {
    std::map<std::string, std::size_t> counts;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        ++counts[line];
    return counts;
}

std::size_t occurrences(const std::string& text, const std::string& piece) {
    std::size_t count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

void expect_ended_cleanly(const program_result& result) {
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_status, 0);
}

TEST(ConcurrentTeaching, EveryEntryOnceAndOnALineOfItsOwn) {
    // The second start lacks its last line end, so both programs may want to write one first.
    for (const std::string start : {"Old|entry\n", "Old|entry"}) {
        temporary_directory directory;
        write_file(directory.file("quazzle.dat"), start);
        const std::vector<program_result> results =
            teach_together(directory, {{"alice", std::nullopt}, {"bob", std::nullopt}});

        std::map<std::string, std::size_t> expected{{"Old|entry", 1}};
        for (const std::string who : {"alice", "bob"}) {
            for (std::size_t i = 0; i < ENTRIES_EACH; ++i)
                expected[answer_of(who, i) + "|" + keywords_of(who, i)] = 1;
        }
        std::map<std::string, std::size_t> got =
            line_counts(read_file(directory.file("quazzle.dat")));
        EXPECT_EQ(got, expected) << "starting with " << testing::PrintToString(start);
        for (const program_result& result : results) {
            expect_ended_cleanly(result);
            EXPECT_EQ(occurrences(result.output, ">> OK.\n"), ENTRIES_EACH);
        }
    }
}

TEST(ConcurrentTeaching, AFailedAppendTakesBackOnlyItsOwnPartialEntry) {
    // One program may write the datafile only up to all that the other teaches and half of
    // its own entries, and the other teaches a quarter as much: however the two interleave,
    // some of its appends fit and, once the file has reached its limit, each later one fails
    // (one of them part way), while the other program's entries stay whole.
    temporary_directory directory;
    const std::string start = "Old|entry\n";
    write_file(directory.file("quazzle.dat"), start);
    const teacher alice{"alice", std::nullopt, ENTRIES_EACH / 4};
    rlim_t alice_bytes = 0;
    for (std::size_t i = 0; i < alice.entries; ++i)
        alice_bytes += entry(keywords_of("alice", i), answer_of("alice", i)).size();
    rlim_t carol_bytes = 0;
    for (std::size_t i = 0; i < ENTRIES_EACH; ++i)
        carol_bytes += entry(keywords_of("carol", i), answer_of("carol", i)).size();
    const rlim_t limit = start.size() + alice_bytes + carol_bytes / 2;
    const std::vector<program_result> results =
        teach_together(directory, {alice, {"carol", limit}});

    std::map<std::string, std::size_t> got = line_counts(read_file(directory.file("quazzle.dat")));
    EXPECT_EQ(got["Old|entry"], 1u);
    got.erase("Old|entry");
    std::size_t carol_stored = 0;
    for (std::size_t i = 0; i < alice.entries; ++i) {
        EXPECT_EQ(got[answer_of("alice", i) + "|" + keywords_of("alice", i)], 1u) << i;
        got.erase(answer_of("alice", i) + "|" + keywords_of("alice", i));
    }
    for (std::size_t i = 0; i < ENTRIES_EACH; ++i) {
        const std::string carol = answer_of("carol", i) + "|" + keywords_of("carol", i);
        if (got.count(carol)) {
            EXPECT_EQ(got[carol], 1u) << i;
            ++carol_stored;
            got.erase(carol);
        }
    }
    EXPECT_EQ(got, (std::map<std::string, std::size_t>{})) << "lines that are no whole entry";

    for (const program_result& result : results)
        expect_ended_cleanly(result);
    EXPECT_EQ(occurrences(results[0].output, ">> OK.\n"), alice.entries);
    EXPECT_EQ(occurrences(results[1].output, ">> OK.\n"), carol_stored);
    EXPECT_EQ(
        occurrences(results[1].output, ">> Could not write to the datafile. Nothing was added.\n"),
        ENTRIES_EACH - carol_stored);
    EXPECT_GT(carol_stored, 0u);
    EXPECT_LT(carol_stored, ENTRIES_EACH);
}

// Without a second program the cut is exact: the file is as it was before the failed append.
TEST(FailedAppend, RemovesThePartialEntryAndSaysSo) {
    temporary_directory directory;
    const std::string start = "Old|entry\n" + entry("kw", "fits");
    write_file(directory.file("quazzle.dat"), "Old|entry\n");
    program_options options;
    options.directory = directory.path.string();
    options.input = teaching_input("kw", "fits") + teaching_input("kw", std::string(100, 'x')) +
                    teaching_input("k", "x") + "kw\n";
    options.file_size_limit = start.size() + 5;
    const program_result result = run_program(PROGRAM, options);
    expect_ended_cleanly(result);
    EXPECT_EQ(result.output,
              TAUGHT +
                  command_output(TEACHING_PROMPTS +
                                 ">> Could not write to the datafile. Nothing was added.\n") +
                  TAUGHT + answered("kw\n", "fits") + END_OF_INPUT);
    EXPECT_EQ(read_file(directory.file("quazzle.dat")), start + entry("k", "x"));
}

}  // namespace

// A program that holds a lock on the datafile and never lets go delays teaching by about a
// second; it does not stall it.
TEST(FailedAppend, ALockHeldForeverDoesNotStallTeaching) {
    temporary_directory directory;
    write_file(directory.file("quazzle.dat"), "Old|entry\n");
    const int holder = open(directory.file("quazzle.dat").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    program_options options;
    options.directory = directory.path.string();
    options.input = teaching_input("kw", "ans") + "kw\n";
    options.timeout_ms = 10000;
    const program_result result = run_program(PROGRAM, options);
    close(holder);
    expect_ended_cleanly(result);
    EXPECT_EQ(result.output, TAUGHT + answered("kw\n", "ans") + END_OF_INPUT);
    EXPECT_EQ(read_file(directory.file("quazzle.dat")), "Old|entry\n" + entry("kw", "ans"));
}
