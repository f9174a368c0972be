// --check on small datafiles, one for each way an entry fails to do what it looks like: the
// exact diagnostic, on the right line, and the status. Also the summary's counts, and clean
// files that get no diagnostic. Answers that others dominate: answer_dominance_test.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "temporary_directory.h"
#include "tool_run.h"

namespace {

// One datafile and the diagnostics it must give, in the order they are written; an empty list
// means that only the summary may appear.
struct check_case {
    // Becomes part of the test's name, so it has to be unique and made of letters and digits.
    std::string name;
    std::string datafile;
    std::vector<std::string> diagnostics;  // after "d.dat:"
};

// GoogleTest prints the parameter of a failed test with this, so the case is named instead of
// dumped.
std::ostream& operator<<(std::ostream& out, const check_case& c) {
    return out << c.name;
}

// 45 bytes past the 255 that count, and all alike, so the quoted end is the same letter wherever
// it starts.
const std::string LONG_ANSWER = std::string(300, 'A');
// 127 two-byte characters and one more: the 255-byte cut falls inside the last.
const std::string UTF8_ANSWER = [] {
    std::string text;
    for (int i = 0; i < 128; ++i)
        text += "\xc3\xa9";
    return text;
}();
// Keywords w000 to w059: 60 of 5 bytes each (blank included) make 299 bytes.
const std::string MANY_KEYWORDS = [] {
    std::string text;
    for (int i = 0; i < 60; ++i) {
        if (i > 0) text += ' ';
        text += 'w';
        // Adding 1000 and dropping the first digit pads to three digits: 7 becomes 1007, then
        // "007".
        text += std::to_string(1000 + i).substr(1);
    }
    return text;
}();

// Where a line has several problems, their order matters too, because the test compares whole
// lists. The cases with an empty list are as important as the others: they hold down false alarms,
// such as a trailing "!" or a letter written in both cases.
std::vector<check_case> check_cases() {
    // How the numbers in the cases come about. In MANY_KEYWORDS each keyword starts at five times
    // its number, so w050 fills bytes 250 to 253 and the 254 that count end just after it; the "x"
    // put in front shifts it by one and costs it its last digit. In Latin1File, "Street.|stra" is
    // 12 bytes, hence offset 12; the first two lines take 15 and 11 bytes, and "Caf" 3 more, hence
    // 29. The literal there is split after \xdf because the "e" would otherwise be read as another
    // hex digit.
    return {
        {"DelimiterInsideKeyword",
         "No contractions here.|dont don't e-mail\n",
         {"1: warning: keyword \"don't\" is split at \"'\" into \"don\" and \"t\", each looked "
          "up on its own",
          "1: warning: keyword \"e-mail\" is split at \"-\" into \"e\" and \"mail\", each looked "
          "up on its own"}},
        {"TrailingExclamationMarkIsHarmless", "Wow.|wow! cool\n", {}},
        {"CarriageReturnLineEnds",
         "Hi!|hi hello\r\nBye!|bye\r\n",
         {"1: warning: line ends in CR LF: the CR is part of the last keyword \"hello\\r\", which "
          "typed words never match",
          "2: warning: line ends in CR LF: the CR is part of the last keyword \"bye\\r\", which "
          "typed words never match"}},
        {"TabBetweenKeywords",
         "Tabbed.|one\ttwo three\n",
         {"1: warning: Tab inside keyword \"one\\ttwo\": it is one keyword, not two, and typed "
          "words never hold a Tab"}},
        {"ControlCharacterInKeyword",
         "Odd.|a\x01z\n",
         {"1: warning: control character inside keyword \"a\\x01z\""}},
        {"LetterOutsideAToZ",
         "Anger.|\xc3\x84rger wut\n",
         {"1: warning: keyword \"\xc3\x84rger\" has letters outside A-Z, which match only in the "
          "case written: \"\xc3\xa4rger\" does not match it"}},
        {"BothCasesWrittenIsClean", "Anger.|\xc3\x84rger \xc3\xa4rger\n", {}},
        {"CaselessCharactersAreClean", "Money.|\xe2\x82\xac euro\n", {}},
        {"Latin1File",
         "Street.|stra\xdf"
         "e\nFine.|fine\nCaf\xe9!|caf\xe9\n",
         {"1: warning: not valid UTF-8 at byte offset 12, in \"Street.|stra\\xdfe\": typing in "
          "UTF-8 cannot match it",
          "3: warning: not valid UTF-8 at byte offset 29, in \"Caf\\xe9!|caf\\xe9\": typing in "
          "UTF-8 cannot match it"}},
        {"AnswerPastItsCut",
         LONG_ANSWER + "|long\n",
         {"1: warning: answer is 300 bytes long; only its first 255 count, so it ends in "
          "\"...AAAAAAAAAAAAAAAAAAAAAAAA\""}},
        {"AnswerCutInsideACharacter",
         UTF8_ANSWER + "|accents\n",
         {"1: warning: answer is 256 bytes long; only its first 255 count, so it ends in "
          "\"..." +
          std::string(UTF8_ANSWER.substr(0, 22)) + "\\xc3\", cut inside a UTF-8 character"}},
        {"KeywordPartPastItsCut",
         "Many.|" + MANY_KEYWORDS + "\n",
         {"1: warning: keyword part is 299 bytes long; only its first 254 count: \"w051\", "
          "\"w052\", \"w053\", \"w054\", \"w055\", \"w056\", \"w057\", \"w058\" and \"w059\" are "
          "lost"}},
        {"KeywordCutInTwo",
         "Many.|x" + MANY_KEYWORDS + "\n",
         {"1: warning: keyword part is 300 bytes long; only its first 254 count: \"w050\" is "
          "cut to \"w05\", and \"w051\", \"w052\", \"w053\", \"w054\", \"w055\", \"w056\", "
          "\"w057\", \"w058\" and \"w059\" are lost"}},
        {"SecondBar",
         "Hello|there|hi\n",
         {"1: warning: a second \"|\": the answer ends at the first, and \"there|hi\" is read as "
          "a keyword"}},
        {"CommentThatIsAnEntry",
         "# format: answer|keywords\nHi.|hi\n",
         {"1: warning: \"#\" starts no comment: the line is an entry with the answer \"# format: "
          "answer\""}},
        {"CommentWithoutBarIsPassedOver", "# just a note\nHi.|hi\n\n", {}},
        {"LineWithoutBar",
         "Hi.|hi\nthis line lost its bar\n",
         {"2: warning: no \"|\" in the line: it is no entry and never answers"}},
        {"SameLineTwice",
         "Hi.|hi\nBye.|bye\nHi.|hi\n",
         {"3: warning: the same line as line 1: the hits of both add up"}},
        {"OneAnswerOnTwoLines",
         "Hi.|hi\nBye.|bye\nHi.|hello\n",
         {"3: note: answer \"Hi.\" also on line 1: the hits of its lines add up"}},
        {"NoKeywords",
         "Nothing.|\nBlank.| ,, \n",
         {"1: warning: no keywords after \"|\": the entry never matches",
          "2: warning: no keywords after \"|\": the entry never matches"}},
        {"EmptyAnswer",
         "|hush\n",
         {"1: warning: empty answer: when it wins, nothing is written but the fallback text"}},
        {"LastLineWithoutLineEndIsAnEntry", "Hi.|hi\nBye.|bye", {}},
        {"SeveralProblemsOnOneLine",
         "# Hi|don't\tx\r\n",
         {"1: warning: \"#\" starts no comment: the line is an entry with the answer \"# Hi\"",
          "1: warning: line ends in CR LF: the CR is part of the last keyword \"t\\tx\\r\", which "
          "typed words never match",
          "1: warning: keyword \"don't\\tx\\r\" is split at \"'\" into \"don\" and \"t\\tx\\r\", "
          "each looked up on its own",
          "1: warning: Tab inside keyword \"t\\tx\\r\": it is one keyword, not two, and typed "
          "words never hold a Tab"}},
    };
}

// Holds no state. The plain tests below use suite names of their own, since GoogleTest does not
// let TEST share a suite with a fixture.
class DatafileCheck : public testing::TestWithParam<check_case> {};

TEST_P(DatafileCheck, ReportsEachProblemOnItsLine) {
    const check_case& c = GetParam();
    const program_result result =
        run_tool({QUAZZLE_PORTABLE, {"--check", "d.dat"}, {{"d.dat", c.datafile}}});
    std::vector<std::string> lines = lines_of(result.output);
    // Stops the test here when nothing was written, since back() and pop_back() need a line to
    // work on.
    ASSERT_FALSE(lines.empty());
    // The summary has a blank right after "d.dat:", where a diagnostic has its line number.
    EXPECT_TRUE(lines.back().starts_with("d.dat: ")) << lines.back();
    lines.pop_back();
    std::vector<std::string> expected;
    for (const std::string& d : c.diagnostics)
        expected.push_back("d.dat:" + d);
    // Comparing whole lists makes an extra, a missing or a misplaced diagnostic fail alike.
    EXPECT_EQ(lines, expected);
    // A note alone leaves the status at 0, as in OneAnswerOnTwoLines; one warning among the
    // diagnostics makes it 1.
    const bool warned = std::any_of(
        c.diagnostics.begin(), c.diagnostics.end(),
        [](const std::string& d) { return d.find(": warning: ") != std::string::npos; });
    EXPECT_EQ(result.exit_status, warned ? 1 : 0);
    // Problems found in the datafile are the tool's output, so standard error stays empty even
    // with status 1.
    EXPECT_EQ(result.errors, "");
}

INSTANTIATE_TEST_SUITE_P(Pitfalls, DatafileCheck, testing::ValuesIn(check_cases()),
                         [](const auto& test) { return test.param.name; });

// "no entry" has no bar, which leaves 4 entries and gives the 1 warning. "Hi." is on two lines, so
// there are 3 distinct answers, and its note is not counted as a warning. The entries hold 2
// keywords each, 8 in all; "HI" equals "hi" and "bye" is there twice, which leaves 6 distinct
// ones.
TEST(DatafileCheckSummary, CountsEntriesAnswersAndKeywords) {
    const program_result result = run_tool({QUAZZLE_PORTABLE,
                                            {"--check", "d.dat"},
                                            {{"d.dat",
                                              "Hi.|hi hello\n"
                                              "Hi.|hey HI\n"
                                              "Bye.|bye ciao\n"
                                              "no entry\n"
                                              "Later.|later bye\n"}}});
    EXPECT_EQ(lines_of(result.output).back(),
              "d.dat: 4 entries, 3 distinct answers, 1 answer on several lines, 8 keywords, 6 "
              "distinct keywords; 1 warning");
}

TEST(DatafileCheckSummary, EmptyDatafileIsClean) {
    const program_result result =
        run_tool({QUAZZLE_PORTABLE, {"--check", "d.dat"}, {{"d.dat", ""}}});
    // The whole output is compared, so the summary must be the only line, and zero must take the
    // plural.
    EXPECT_EQ(result.output,
              "d.dat: 0 entries, 0 distinct answers, 0 answers on several lines, 0 keywords, 0 "
              "distinct keywords; 0 warnings\n");
    EXPECT_EQ(result.exit_status, 0);
}

// The shipped example passes clean, in both programs, and quazzle.dat is the default.
TEST(DatafileCheckSummary, ExampleDatafileIsClean) {
    const std::string example = read_file(QUAZZLE_EXAMPLES "/quazzle.dat");
    for (const char* program : {QUAZZLE_PORTABLE, QUAZZLE_PROGRAM}) {
        // No operand follows --check, so the file is found only if the default name is
        // quazzle.dat.
        const program_result result = run_tool({program, {"--check"}, {{"quazzle.dat", example}}});
        EXPECT_EQ(result.exit_status, 0) << program << "\n" << result.output;
        // The summary must stand alone: a note would add a line without changing the status
        // checked above.
        ASSERT_EQ(lines_of(result.output).size(), 1u) << result.output;
        // Both counts have to be updated when the example gains or loses an entry; their being
        // equal means that no answer is on two lines.
        EXPECT_TRUE(result.output.starts_with("quazzle.dat: 106 entries, 106 distinct answers"))
            << result.output;
    }
}

// A datafile of several megabytes, checked in parts side by side: problems spread over it,
// repeats of lines and answers far apart, each reported on its line of the whole file.
TEST(DatafileCheckLarge, PointsAtTheRightLineInEveryPart) {
    constexpr int LINES = 200000;  // about 5 MB
    std::string datafile;
    std::vector<std::string> expected;
    const auto at = [](int line) { return "d.dat:" + std::to_string(line) + ": "; };
    // Counts from 1, as the diagnostics do, so `line` serves both for the text and for the
    // expected position.
    for (int line = 1; line <= LINES; ++line) {
        const std::string n = std::to_string(line);
        // The four steps give 9, 6, 4 and 3 special lines, 22 in all, and up to LINES no two of
        // them fall on the same line. A change to LINES or to a step has to keep it so, since only
        // the first matching branch would be taken.
        if (line % 20011 == 0) {
            // The number makes both answer and keyword unique, so the line end is the only thing
            // to report.
            datafile += "Crlf " + n + ".|kw" + n + "\r\n";
            expected.push_back(at(line) +
                               "warning: line ends in CR LF: the CR is part of the last "
                               "keyword \"kw" +
                               n + "\\r\", which typed words never match");
        } else if (line % 30011 == 0) {
            datafile += "Answer 7.|kw7 word7\n";  // the same line as line 7
            expected.push_back(at(line) +
                               "warning: the same line as line 7: the hits of both add up");
        } else if (line % 40009 == 0) {
            // The keyword differs each time, so this is the same answer on another line, a note,
            // and not the same line again.
            datafile += "Answer 11.|again" + n + "\n";
            expected.push_back(at(line) +
                               "note: answer \"Answer 11.\" also on line 11: the hits of "
                               "its lines add up");
        } else if (line % 50021 == 0) {
            datafile += "Tied " + n + ".|kw13\n";  // line 13 has kw13, and word13 besides
            expected.push_back(at(line) + "warning: answer \"Tied " + n +
                               ".\" can at best tie: \"Answer 13.\" (line 13) has each of its "
                               "keywords at least as often");
        } else {
            // Keywords found in no other answer, so these lines must give no diagnostic, apart
            // from being named as the earlier line.
            datafile += "Answer " + n + ".|kw" + n + " word" + n + "\n";
        }
    }
    const program_result result =
        run_tool({QUAZZLE_PORTABLE, {"--check", "d.dat"}, {{"d.dat", datafile}}});
    std::vector<std::string> lines = lines_of(result.output);
    ASSERT_FALSE(lines.empty());
    lines.pop_back();
    // `expected` was filled in line order, so this also checks that the findings of the parts come
    // out in the order of the file.
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(result.exit_status, 1);
}

}  // namespace
