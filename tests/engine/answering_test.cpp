// Answering a line with the real engine against real datafiles, output recorded in-process:
// hits and their order, the tie-break and its draws, the fallback, the debug listing, and
// which lines go to the commands. Whether one pass gives what word by word gives is
// answering_equivalence_test.cpp's; what a command does is the programs' tests'.
#include "answering.h"
#include "line_candidates.h"
#include "session_texts.h"
#include "word_by_word.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "datafile.h"
#include "recording_edition.h"
#include "temporary_directory.h"

namespace {

class Answering : public ::testing::Test {
protected:
    temporary_directory directory;
    session conversation;

    void datafile(const std::string& content) {
        write_file(directory.file("quazzle.dat"), content);
        conversation = use_datafile(directory.file("quazzle.dat"));
    }

    std::string handle(std::string line) {
        recorded_output.clear();
        handle_line(conversation, line);
        return recorded_output;
    }
};

TEST_F(Answering, CountsHitsPerAnswerInFirstReportOrder) {
    datafile("A|hello hi\nB|hello\nC|HI Hi\nA|bye\nD|x\nc|hi\n");
    const std::vector<std::pair<std::string, listed_answers>> cases = {
        {"hi, hello", {{"A", 2}, {"C", 2}, {"c", 1}, {"B", 1}}},
        {"hello", {{"A", 1}, {"B", 1}}},
        {"hello hello", {{"A", 2}, {"B", 2}}},
        {"bye hello", {{"A", 2}, {"B", 1}}},
        {"nothing here", {}},
    };
    for (const auto& [line, expected] : cases) {
        std::FILE* const stream = conversation.datafile.stream.get();
        EXPECT_EQ(listed_candidates(collect_candidates(stream, line)), expected) << line;
        EXPECT_EQ(listed_candidates(collect_candidates_word_by_word(stream, line)), expected)
            << line << " (word by word)";
    }
}

TEST_F(Answering, TheMostHitsWinAndTiesDrawOneRandomNumber) {
    datafile("A|hello hi\nB|hello\nC|hi\n");
    EXPECT_EQ(handle("hi hello\n"), "A");  // A 2, B 1, C 1: no draw

    // Two ties: the reply is tie number t * rand() / 2147483647 + 1, one draw per choice.
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        std::srand(seed);
        const long long r = std::rand();
        const long long after = std::rand();
        std::srand(seed);
        const std::string answer = handle("hello\n");
        EXPECT_EQ(answer, (2 * r / 2147483647 == 0) ? "A" : "B") << seed;
        EXPECT_EQ(std::rand(), after) << "exactly one number drawn";
    }
}

TEST_F(Answering, ASingleCandidateIsChosenWithoutDrawing) {
    datafile("Only|one\n");
    std::srand(9);
    const int first = std::rand();
    std::srand(9);
    EXPECT_EQ(handle("one\n"), "Only");
    EXPECT_EQ(std::rand(), first);
}

TEST_F(Answering, WritesTheFallbackWhenNothingOrAnEmptyAnswerWins) {
    datafile("|empty\nA|a\n");
    const std::string& fallback = FALLBACK;
    EXPECT_EQ(handle("nothing\n"), fallback);
    EXPECT_EQ(handle("empty\n"), fallback);
    EXPECT_EQ(handle(" ,, \n"), "");  // no words: nothing at all
    EXPECT_EQ(handle("\n"), "");
}

TEST_F(Answering, DebugListingShowsEveryCandidateBeforeTheAnswer) {
    datafile("Hi there|hi hello\nHowdy|hello\n");
    conversation.debug_mode = true;
    EXPECT_EQ(handle("hello hi\n"),
              ">> Keyword(s) match(es) 2 answer(s): (hits) \n"
              ">> 1: 'Hi there' (2)\n"
              ">> 2: 'Howdy' (1)\n"
              ">> (Answer selected is:)\n"
              "Hi there");
    EXPECT_EQ(handle("zebra\n"), std::string(">> Keyword(s) match(es) 0 answer(s): (hits) \n"
                                             ">> (Answer selected is:)\n") +
                                     FALLBACK);
}

TEST_F(Answering, OnlyALineEndIsRemovedBeforeAnswering) {
    datafile("A|hi\nB|hi\r\nC|hix\n");
    EXPECT_EQ(handle("hi\n"), "A");
    EXPECT_EQ(handle("hi\r\n"), "B");
    EXPECT_EQ(handle("hix"), "C");  // a piece without a line end keeps its last character
}

TEST_F(Answering, SlashWordsGoToTheCommands) {
    datafile("A|x\n");
    const std::string& undefined = NOT_A_COMMAND;
    for (const char* line : {"/\n", "/ debug\n", "/DEBUG\n", "/Help\n", "/qui\n", "/quitx\n"}) {
        EXPECT_EQ(handle(line), undefined) << line;
    }
    EXPECT_EQ(handle("x /quit\n"), "A");  // a command only as the first word
    EXPECT_EQ(handle("x/y\n"), FALLBACK);
    EXPECT_EQ(handle("  ,/debug!\n"), ">> Debug mode is now: ON\n");
    EXPECT_EQ(handle("/debug extra words\n"), ">> Debug mode is now: OFF\n");
    EXPECT_EQ(handle("/join #chan\n"), ">> These commands are not very useful in this program.\n");
    EXPECT_EQ(handle("/msg bob hi\n"), ">> These commands are not very useful in this program.\n");
    EXPECT_THROW(handle("/quit!\n"), program_ended);
}

}  // namespace
