// What the console reports of itself, on a real terminal: one table of windows and cursor
// positions asked for (Reports), and the line modes the terminal gets back at the end.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "console_driver_run.h"

namespace {

struct report_case {
    const char* name;
    vector<string> operations;
    vector<string> report;  // before the driver's closing "done"
};

void PrintTo(const report_case& c, std::ostream* out) {
    *out << c.name;
}

class Reports : public ::testing::TestWithParam<report_case> {};

TEST_P(Reports, GiveTheWindowsAndCursorAsRequested) {
    const report_case& c = GetParam();
    auto run = run_driver(c.operations);
    vector<string> expected = c.report;
    expected.push_back("done");
    EXPECT_EQ(report_of(*run), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Console, Reports,
    ::testing::Values(
        report_case{"CursorRightAfterTheLazyStart", {"cursor"}, {"cursor 1 1"}},
        report_case{"InfoOfTheFirstWindow", {"start", "info"}, {"info 1 1 80 25 7 0 3 25 80 1 1"}},
        report_case{"InfoOfTheInputRow",
                    {"start", "window:1,24,80,25", "write:>", "info"},
                    {"info 1 24 80 25 7 0 3 2 80 2 1"}},
        report_case{"InfoOfTheSplash",
                    {"start", "window:23,6,60,19", "write:abc\nde", "info"},
                    {"info 23 6 60 19 7 0 3 14 38 3 2"}},
        report_case{"InfoAfterARefusedRequest",
                    {"start", "window:1,1,80,22", "goto:4,22", "window:5,5,5,9", "info"},
                    {"info 1 1 80 22 7 0 3 22 80 4 22"}},
        report_case{"InfoOfTheStatusBarColours",
                    {"start", "fg:0", "bg:15", "info"},
                    {"info 1 1 80 25 240 0 3 25 80 1 1"}},
        report_case{"CursorAfterGotoAndWrap",
                    {"start", "window:23,6,60,19", "goto:36,2", "cursor", "write:abc", "cursor"},
                    {"cursor 36 2", "cursor 2 3"}},
        report_case{"WriteCharReturnsTheCharacter", {"start", "char:66"}, {"char 66"}}),
    [](const auto& param_info) { return string(param_info.param.name); });

TEST(ConsoleEnd, GivesTheTerminalBackItsLineModes) {
    auto run = run_driver({"start", "write:shown", "modes", "end", "modes"});
    EXPECT_EQ(report_of(*run),
              (vector<string>{"modes echo off lines off", "modes echo on lines on", "done"}));
    // The console's screen was an alternate one; the terminal shows its own screen again.
    EXPECT_FALSE(terminal_wait_for_text(*run->terminal, "shown", std::chrono::milliseconds(0)));
}

}  // namespace
