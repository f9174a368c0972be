// --verify: each sample's expected answer wins outright, only ties (k of n draws), or
// loses (and to what), as the conversation answers the typed line; comments, further
// expected answers, lines that are no samples, the summary and the status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool_run.h"

namespace {

// "hi" is a keyword of two answers and "how" of two others, which gives the cases their ties.
// "old" stands twice on its line, so "how old" scores 2 hits for "Old as the file." against 1 for
// "Busy.". Changing a keyword here changes the counts written into the cases.
const std::string DATAFILE =
    "Hello!|hello hi\n"
    "Hi there.|hi hey\n"
    "Old as the file.|old old age\n"
    "Fine, thanks.|how fine\n"
    "Busy.|how busy\n";

// One samples file with the report expected for it. The expected status is 0 when the samples all
// win, and 1 when one ties or loses or a line is no sample.
struct verify_case {
    std::string name;
    std::string samples;
    std::vector<std::string> output;  // each after "s.txt"
    int status;
};

// GoogleTest prints the parameter of a failing case with this; without it the struct would be
// shown as raw bytes.
std::ostream& operator<<(std::ostream& out, const verify_case& c) {
    return out << c.name;
}

std::vector<verify_case> verify_cases() {
    return {
        {"Wins",
         "# the age\nhow old are you|Old as the file.\n\nhello|Hello!\n",
         {":2: wins: \"how old are you\" gets \"Old as the file.\" (2 hits, next best 1 hit)",
          ":4: wins: \"hello\" gets \"Hello!\" (1 hit)", ": 2 samples: 2 won, 0 only tied, 0 lost"},
         0},
        {"OnlyTies",
         "hi|Hello!\r\n",
         {":1: only ties: \"hi\" gets an expected answer in 1 of 2 draws, tied at 1 hit with "
          "\"Hi there.\"",
          ": 1 sample: 0 won, 1 only tied, 0 lost"},
         1},
        {"EveryTiedAnswerExpected",
         "hi|Hi there.|Hello!\n",
         {":1: wins: \"hi\" gets an expected answer in every draw, all 2 tied at 1 hit being "
          "expected",
          ": 1 sample: 1 won, 0 only tied, 0 lost"},
         0},
        {"Loses",
         "how old|Busy.\nhow are you|Busy.|Fine, thanks.|Nobody\nzebra|Hello!\n",
         {":1: loses: \"how old\" gets \"Old as the file.\" (2 hits), not \"Busy.\" (1 hit)",
          ":2: wins: \"how are you\" gets an expected answer in every draw, all 2 tied at 1 hit "
          "being expected",
          ":3: loses: \"zebra\" matches nothing, so the fallback text, not \"Hello!\" (no hit)",
          ": 3 samples: 1 won, 0 only tied, 2 lost"},
         1},
        {"NoSamples",
         "no bar here\n/help|Hello!\n ,,|Hello!\nhello|Hello!\n",
         {":1: warning: no \"|\" between the typed line and the expected answer",
          ":2: warning: the typed line is a command: it is not answered",
          ":3: warning: the typed line has no words: it is not answered",
          ":4: wins: \"hello\" gets \"Hello!\" (1 hit)",
          ": 1 sample: 1 won, 0 only tied, 0 lost; 3 lines are no samples"},
         1},
    };
}

// Empty because it serves just to bind the parameter type for TEST_P.
class SampleVerification : public testing::TestWithParam<verify_case> {};

TEST_P(SampleVerification, JudgesEachSample) {
    const verify_case& c = GetParam();
    const program_result result = run_tool({QUAZZLE_PORTABLE,
                                            {"--verify", "s.txt", "d.dat"},
                                            {{"s.txt", c.samples}, {"d.dat", DATAFILE}}});
    // Whole lists are compared, so a missing, extra or misplaced report line fails as well as a
    // wrong one.
    std::vector<std::string> expected;
    for (const std::string& line : c.output)
        expected.push_back("s.txt" + line);
    EXPECT_EQ(lines_of(result.output), expected);
    EXPECT_EQ(result.exit_status, c.status);
    EXPECT_EQ(result.errors, "");
}

// The case name becomes part of the test name, so it must be unique here and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Samples, SampleVerification, testing::ValuesIn(verify_cases()),
                         [](const auto& test) { return test.param.name; });

}  // namespace
