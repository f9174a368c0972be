// The console's windows, output and persistent screen, on a real terminal: one table of
// operations and the screen and cursor they leave (ScreenModel).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "console_driver_run.h"

namespace {

// Plays a list of console operations on a driver in a real terminal, then compares the rows and
// the cursor that remain with the expected ones. Each table entry becomes one test: its operations
// go to run_driver, which hands back the run, and both checks read that run's terminal. Operations
// take effect in order and build on each other, since a window, a cursor position or text set by
// one is what the next one finds. The expected values are in screen coordinates, while a goto
// counts from the current window's corner.
struct screen_case {
    const char* name;
    // Each is a word, with its argument after a colon. A window takes left, top, right and bottom
    // on the screen, but a goto takes column and row inside the current window: after
    // window:23,6,60,19, goto:3,1 is screen column 25, row 6.
    vector<string> operations;
    // Keys are screen rows counted from 1, whatever window is set. Leading blanks belong to the
    // text, so a word at column 23 is written after 22 spaces; blanks after the last character are
    // left out.
    std::map<int, string> rows;
    // Column, then row: "abcd" written from column 23 of row 6 leaves {27, 6}.
    terminal_position cursor;
};

// GoogleTest finds this through the argument's namespace, so it must stay beside screen_case;
// without it a failure would show the bytes of the struct.
void PrintTo(const screen_case& c, std::ostream* out) {
    *out << c.name;
}

class ScreenModel : public ::testing::TestWithParam<screen_case> {};

TEST_P(ScreenModel, LeavesTheScreenAndCursorAsExpected) {
    const screen_case& c = GetParam();
    auto run = run_driver(c.operations);
    expect_screen(*run->terminal, c.rows);
    EXPECT_EQ(terminal_cursor(*run->terminal), c.cursor);
}

// A full row, and what of it lies left and right of the splash window's columns 23-59.
const string wide_text = "0123456789" + repeated('-', 60) + "abcdefghij";
// Columns 1-22: ten digits and twelve dashes.
const string outside_left = wide_text.substr(0, 22);
// Index 59 is column 60, so this is 21 characters, eleven dashes and the ten letters: 22 + 37 + 21
// make the full 80.
const string outside_right = wide_text.substr(59);

// A left or top edge of 1 counts differently from others. The window 1,1,80,22 has 22 rows of 80
// columns, right and bottom edges included, but 23,6,60,19 covers columns 23-59 and rows 6-18, and
// 1,24,80,25 is row 24 alone. So 40 letters in the splash window put 37 on row 6 and 3 on row 7,
// with the cursor at column 26. Filling a window's last cell scrolls at once, without waiting for
// more text. In the cut case 1023 = 12 * 80 + 63, hence the cursor at column 64 of row 13.
INSTANTIATE_TEST_SUITE_P(
    Console, ScreenModel,
    ::testing::Values(
        screen_case{"WindowsNeitherClearNorRepaint",
                    {"start", "clear", "write:top row", "window:23,6,60,19", "write:splash",
                     "window:1,1,80,22", "window:1,24,80,25", "write:>typed", "window:1,1,80,25"},
                    {{1, "top row"}, {6, repeated(' ', 22) + "splash"}, {24, ">typed"}},
                    {1, 1}},
        screen_case{"EarlierTextScrollsWithTheConversationWindow",
                    {"start", "clear", "write:first", "goto:1,5", "write:fifth", "goto:1,23",
                     "write:status", "window:1,24,80,25", "write:>", "window:1,1,80,22",
                     "goto:1,22", "write:\nnewest"},
                    {{4, "fifth"}, {22, "newest"}, {23, "status"}, {24, ">"}},
                    {7, 22}},
        screen_case{"LineFeedBlanksAOneRowWindow",
                    {"start", "clear", "goto:1,23", "write:status", "goto:1,25", "write:bottom",
                     "window:1,24,80,25", "write:>hello", "write:\n"},
                    {{23, "status"}, {25, "bottom"}},
                    {1, 24}},
        screen_case{"LineFeedClearsTheRestOfTheRow",
                    {"start", "clear", "write:" + wide_text, "goto:11,1", "write:\nnext"},
                    {{1, "0123456789"}, {2, "next"}},
                    {5, 2}},
        screen_case{"OutputWrapsAtTheWindowEdge",
                    {"start", "clear", "goto:1,6", "write:" + wide_text, "window:23,6,60,19",
                     "write:" + repeated('w', 40)},
                    {{6, "0123456789" + repeated('-', 12) + repeated('w', 37) + outside_right},
                     {7, repeated(' ', 22) + "www"}},
                    {26, 7}},
        screen_case{
            "TheLastRowScrollsOnlyTheWindow",
            {"start", "clear", "goto:1,5", "write:above", "goto:1,19", "write:below", "goto:1,10",
             "write:" + wide_text, "window:23,6,60,19", "goto:1,13", "write:last\nnew"},
            {{5, "above"},
             {9, repeated(' ', 22) + repeated('-', 37)},  // moved up inside the window only
             {10, outside_left + repeated(' ', 37) + outside_right},
             {17, repeated(' ', 22) + "last"},
             {18, repeated(' ', 22) + "new"},
             {19, "below"}},
            {26, 18}},
        screen_case{"WritingTheBottomRightCellScrolls",
                    {"start", "clear", "goto:1,23", "write:status", "window:1,1,80,22", "goto:1,22",
                     "write:" + repeated('x', 80)},
                    {{21, repeated('x', 80)}, {23, "status"}},
                    {1, 22}},
        screen_case{"FullOneRowWindowScrollsItselfBlank",
                    {"start", "clear", "window:1,24,80,25", "write:" + repeated('y', 80)},
                    {},
                    {1, 24}},
        screen_case{"FormattedOutputIsCutAt1023Characters",
                    {"start", "clear", "write:" + repeated('c', 1023) + "TAIL"},
                    {{1, repeated('c', 80)},
                     {2, repeated('c', 80)},
                     {3, repeated('c', 80)},
                     {4, repeated('c', 80)},
                     {5, repeated('c', 80)},
                     {6, repeated('c', 80)},
                     {7, repeated('c', 80)},
                     {8, repeated('c', 80)},
                     {9, repeated('c', 80)},
                     {10, repeated('c', 80)},
                     {11, repeated('c', 80)},
                     {12, repeated('c', 80)},
                     {13, repeated('c', 63)}},
                    {64, 13}},
        screen_case{"ClearBlanksOnlyTheWindow",
                    {"start", "clear", "goto:1,8", "write:" + wide_text, "goto:1,1", "write:kept",
                     "window:23,6,60,19", "write:gone", "clear"},
                    {{1, "kept"}, {8, outside_left + repeated(' ', 37) + outside_right}},
                    {23, 6}},
        screen_case{"ClearToLineEndStaysInTheWindow",
                    {"start", "clear", "goto:1,6", "write:" + wide_text, "window:23,6,60,19",
                     "goto:3,1", "eol"},
                    {{6, outside_left + "--" + repeated(' ', 35) + outside_right}},
                    {25, 6}},
        screen_case{"InsertLineDropsTheWindowsLastRow",
                    {"start", "clear", "write:a\nb\nc", "goto:1,21", "write:u\nv\nw", "goto:1,23",
                     "write:status", "window:1,1,80,22", "goto:2,2", "insert"},
                    {{1, "a"}, {3, "b"}, {4, "c"}, {22, "u"}, {23, "status"}},
                    {2, 2}},
        screen_case{"DeleteLineAddsABlankBottomRow",
                    {"start", "clear", "write:a\nb\nc", "goto:1,22", "write:v\nw", "goto:1,23",
                     "write:status", "window:1,1,80,22", "goto:1,2", "delete"},
                    {{1, "a"}, {2, "c"}, {21, "v"}, {23, "status"}},
                    {1, 2}},
        screen_case{"GotoOutsideTheWindowIsIgnored",
                    {"start", "clear", "window:1,1,80,22", "goto:5,3", "goto:1,23", "goto:0,1",
                     "goto:81,1", "goto:1,0", "write:X"},
                    {{3, "    X"}},
                    {6, 3}},
        screen_case{"RefusedWindowRequestsChangeNothing",
                    {"start", "clear", "window:23,6,60,19", "write:ab", "window:5,5,5,9",
                     "window:10,10,20,10", "window:1,1,81,25", "window:0,1,80,25",
                     "window:70,24,90,25", "write:cd"},
                    {{6, repeated(' ', 22) + "abcd"}},
                    {27, 6}},
        screen_case{"TextCharacterAndUtf8Output",
                    {"start", "clear", "text:plain %s ", "char:65", "char:0xC3", "char:0xA9",
                     "write: héllo wörld – 日本"},
                    {{1, "plain %s Aé héllo wörld – 日本"}},
                    {31, 1}},
        screen_case{"WorksAgainAfterTheEnd",
                    {"start", "clear", "write:before", "end", "write: after"},
                    {{1, "before after"}},
                    {13, 1}},
        screen_case{"AnyOperationStartsTheConsole", {"write:lazy"}, {{1, "lazy"}}, {5, 1}}),
    [](const auto& param_info) { return string(param_info.param.name); });

}  // namespace
