// The console's colours and attributes, on a real terminal: one table of colour settings and
// the cells they give (Colours), and the warning on a terminal without colours.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "console_driver_run.h"

namespace {

// Checks which colours, blinking and reverse the terminal emulator holds after the driver has run
// a list of colour operations. The table-driven test writes one X after each list and compares its
// cell with the expected values. The plain tests cover text written before a change of attributes,
// and starts with and without colour support. run_driver returns only after the driver has exited,
// so the checks read a finished screen.
struct colour_case {
    const char* name;
    vector<string> operations;  // then "X" is written at the cursor
    // The operations and the terminal number red and blue the other way round: fg:4 expects
    // foreground 1, and bg:1 expects background 4. Numbers above 7 keep their lower three bits, so
    // bg:15 expects 7.
    int foreground, background;
    // Blink comes from the background's bright bit: bg:15 (8 + 7) expects white with blink. Over
    // black it has no effect: attr:0x87 expects none.
    bool blink, reverse;
};

// googletest finds this by the argument's type and prints the name instead of raw bytes.
void PrintTo(const colour_case& c, std::ostream* out) {
    *out << c.name;
}

class Colours : public ::testing::TestWithParam<colour_case> {};

TEST_P(Colours, ShowTheTextInTheTerminalsCells) {
    const colour_case& c = GetParam();
    vector<string> operations = {"start", "clear"};
    operations.insert(operations.end(), c.operations.begin(), c.operations.end());
    operations.push_back("write:X");
    auto run = run_driver(operations);
    // The goto or window of a case decides where the X lands, so its cell is found from the
    // cursor, one column to its right: after goto:1,23 the cursor rests at column 2.
    const terminal_position cursor = terminal_cursor(*run->terminal);
    const terminal_cell cell = terminal_cell_at(*run->terminal, cursor.column - 1, cursor.row);
    EXPECT_EQ(cell.text, "X") << terminal_dump(*run->terminal);
    EXPECT_EQ(cell.foreground, c.foreground);
    EXPECT_EQ(cell.background, c.background);
    EXPECT_EQ(cell.blink, c.blink);
    EXPECT_EQ(cell.reverse, c.reverse);
    EXPECT_FALSE(cell.bold);
}

// Palette numbers of the terminal: 0 black, 1 red, 2 green, 4 blue, 7 white; -1 default.
INSTANTIATE_TEST_SUITE_P(
    Console, Colours,
    ::testing::Values(
        colour_case{"StartIsGreyOnBlack", {}, 7, 0, false, false},
        colour_case{
            "StatusBarIsBlackOnWhiteBlinking", {"goto:1,23", "fg:0", "bg:15"}, 0, 7, true, false},
        colour_case{"NewWindowHasNoAttributes",
                    {"fg:0", "bg:15", "window:1,24,80,25"},
                    -1,
                    -1,
                    false,
                    false},
        colour_case{"DimIsStandoutBlackOnBlack", {"dim"}, 0, 0, false, true},
        colour_case{"BrightIsPlainWhiteOnBlack", {"bright"}, 7, 0, false, false},
        colour_case{
            "ForegroundKeepsTheStoredBackground", {"attr:0x1E", "fg:4"}, 1, 0, false, false},
        colour_case{"ForegroundSixteenSpillsIntoTheBackground", {"fg:16"}, 0, 4, false, false},
        colour_case{"BlackOnWhite", {"attr:0x70"}, 0, 7, false, false},
        colour_case{"WhiteOnWhite", {"attr:0x77"}, 7, 7, false, false},
        colour_case{"GreyBlinkingOnBlackDoesNotBlink", {"attr:0x87"}, 7, 0, false, false},
        colour_case{"BrightWhiteOnBlueBlinking", {"attr:0x9F"}, 7, 4, true, true},
        colour_case{
            "NormalAttributesAreTheTerminalsDefault", {"bg:1", "normal"}, -1, -1, false, false},
        colour_case{"NextForegroundBringsTheBackgroundBack",
                    {"bg:1", "normal", "fg:2"},
                    2,
                    4,
                    false,
                    false}),
    [](const auto& param_info) { return string(param_info.param.name); });

TEST(Colours, EarlierTextKeepsItsAttributes) {
    // Setting the window drops the attributes, so N expects the defaults, while S and P must keep
    // the colours they were written in.
    auto run = run_driver({"start", "clear", "fg:0", "bg:15", "write:S", "fg:15", "bg:0", "write:P",
                           "window:1,1,80,25", "goto:1,2", "write:N"});
    struct expected_cell {
        int column, row;
        const char* text;
        int foreground, background;
        bool blink;
    };
    for (expected_cell c :
         {expected_cell{1, 1, "S", 0, 7, true}, expected_cell{2, 1, "P", 7, 0, false},
          expected_cell{1, 2, "N", -1, -1, false}}) {
        const terminal_cell cell = terminal_cell_at(*run->terminal, c.column, c.row);
        EXPECT_EQ(cell.text, c.text);
        EXPECT_EQ(cell.foreground, c.foreground) << c.text;
        EXPECT_EQ(cell.background, c.background) << c.text;
        EXPECT_EQ(cell.blink, c.blink) << c.text;
    }
}

TEST(Colours, TerminalWithoutColoursGetsAWarningAndTheStartGoesOn) {
    run_settings settings;
    settings.environment = {"TERM=vt100"};
    auto warned = run_driver({"start"}, settings);
    // The driver has already exited, so there is nothing to wait for.
    EXPECT_TRUE(terminal_wait_for_text(
        *warned->terminal, "Attention: A color terminal may be required to run this application !",
        std::chrono::milliseconds(0)))
        << terminal_dump(*warned->terminal);
    // The first refresh clears the terminal; the console works on without colours.
    auto used = run_driver({"start", "write:still", "fg:0", "bg:15", "write: here"}, settings);
    // Rows not listed must be blank, so this also checks that the warning is gone.
    expect_screen(*used->terminal, {{1, "still here"}});
}

TEST(Colours, ColourTerminalGetsNoWarning) {
    auto run = run_driver({"start"});
    expect_screen(*run->terminal, {});
}

}  // namespace
