// The console on a real terminal: the test driver runs console operations on a
// pseudo-terminal, and the tests read the screen it leaves through a terminal emulator.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "temporary_directory.h"
#include "terminal_screen.h"

namespace {

using std::string;
using std::vector;

// One run of the driver in a directory of its own, where it leaves its report.
struct driver_run {
    temporary_directory directory;
    std::unique_ptr<terminal_screen> terminal;  // ends before its directory is removed
};

// The defaults describe the usual run: a UTF-8 locale, keys read from the terminal, and no extra
// environment entries.
struct run_settings {
    bool utf8 = true;
    bool input_from_null = false;
    vector<string> environment;
};

// Starts the driver with one argument per operation and returns at once, without waiting. The
// caller has to wait for a report line or for the exit before relying on the report or the screen.
std::unique_ptr<driver_run> start_driver(const vector<string>& operations,
                                         run_settings settings = {}) {
    auto run = std::make_unique<driver_run>();
    terminal_options options;
    options.argv = {CONSOLE_DRIVER};
    options.argv.insert(options.argv.end(), operations.begin(), operations.end());
    // The driver runs in this directory, which is why report_of finds the report there under a
    // plain file name.
    options.directory = run->directory.path;
    options.utf8 = settings.utf8;
    options.input_from_null = settings.input_from_null;
    options.environment = settings.environment;
    run->terminal = terminal_start(options);
    return run;
}

// Reads the whole report afresh on each call. A file that does not exist yet gives an empty list,
// so this can be called while the driver is still starting.
vector<string> report_of(const driver_run& run) {
    std::ifstream file(run.directory.file("report"));
    vector<string> lines;
    for (string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

// Rereads the report until one line equals the text exactly, and returns false if the terminal
// helper gives up first. It matches a line anywhere in the report, so a text that an earlier
// operation already wrote would end the wait at once.
bool wait_for_report(driver_run& run, const string& line) {
    return terminal_wait_until(*run.terminal, [&] {
        for (const string& said : report_of(run)) {
            if (said == line) return true;
        }
        return false;
    });
}

// Runs the operations to their end; the screen then shows what they left.
std::unique_ptr<driver_run> run_driver(const vector<string>& operations,
                                       run_settings settings = {}) {
    // A bad exit status is recorded but does not stop the test, so the caller still gets the run
    // and its own checks can show what the driver left.
    auto run = start_driver(operations, settings);
    EXPECT_EQ(terminal_wait_exit(*run->terminal), 0) << terminal_dump(*run->terminal);
    return run;
}

// Runs the operations, typing the keys once the driver says "ready".
std::unique_ptr<driver_run> run_typing(const vector<string>& operations, const string& keys,
                                       run_settings settings = {}) {
    auto run = start_driver(operations, settings);
    // The keys must wait for "ready", which the operations have to include after "start". Keys
    // sent earlier would meet the terminal's own echo and line editing, because the console has
    // not yet switched those modes off.
    EXPECT_TRUE(wait_for_report(*run, "ready")) << terminal_dump(*run->terminal);
    terminal_send(*run->terminal, keys);
    EXPECT_EQ(terminal_wait_exit(*run->terminal), 0) << terminal_dump(*run->terminal);
    return run;
}

// The rows listed hold exactly these texts; every other row is blank.
void expect_screen(const terminal_screen& terminal, const std::map<int, string>& rows) {
    // Walks all 25 rows so that stray text in an unlisted row fails too. Rows are listed without
    // trailing blanks, but leading blanks count: text in a window at column 23 needs 22 spaces
    // before it.
    for (int row = 1; row <= 25; ++row) {
        auto listed = rows.find(row);
        const string expected = listed == rows.end() ? "" : listed->second;
        EXPECT_EQ(terminal_row(terminal, row), expected) << "row " << row << " of\n"
                                                         << terminal_dump(terminal);
    }
}

string repeated(char c, int count) {
    return string(static_cast<std::size_t>(count), c);
}

// ---- Windows, output and the persistent screen ----

struct screen_case {
    const char* name;
    vector<string> operations;
    std::map<int, string> rows;
    // In screen coordinates from 1, not relative to the window: after three characters on the
    // second row of window 23,6,60,19 this is column 26, row 7.
    terminal_position cursor;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in its messages;
// otherwise it would dump the bytes of the struct.
void PrintTo(const screen_case& c, std::ostream* out) {
    *out << c.name;
}

class ScreenModel : public ::testing::TestWithParam<screen_case> {};

// Both the text and the cursor are checked, because several cases differ from a wrong result only
// in the cursor, such as a window request that should move it to the window's first cell.
TEST_P(ScreenModel, LeavesTheScreenAndCursorAsExpected) {
    const screen_case& c = GetParam();
    auto run = run_driver(c.operations);
    expect_screen(*run->terminal, c.rows);
    EXPECT_EQ(terminal_cursor(*run->terminal), c.cursor);
}

// A full row, and what of it lies left and right of the splash window's columns 23-59.
const string wide_text = "0123456789" + repeated('-', 60) + "abcdefghij";
// Columns 1 to 22: the ten digits and the first 12 dashes.
const string outside_left = wide_text.substr(0, 22);
// Index 59 is column 60, so this holds 21 characters, columns 60 to 80. With the 22 on the left,
// 37 columns remain for the window. Column 60 lies outside it, although 60 is the requested right
// edge.
const string outside_right = wide_text.substr(59);

// Forty characters in the 37-column splash window fill row 6 and put 3 on row 7, leaving the
// cursor at column 23 + 3 = 26. That window covers rows 6 to 18, so its row 13 is screen row 18,
// where a line feed scrolls columns 23 to 59 and nothing beside them. Filling the last cell of a
// window scrolls at once, so a full one-row window ends up blank. The cut at 1023 characters gives
// 12 rows of 80 and 63 more, with the cursor at column 64 of row 13.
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

// ---- Colours and attributes ----

struct colour_case {
    const char* name;
    vector<string> operations;  // then "X" is written at the cursor
    // These are what the terminal shows, not the PC numbers in the operations: bg:1 is blue and
    // appears as 4. Setting a foreground combines it with the stored background, which neither
    // attr nor normal changes. So attr:0x1E then fg:4 gives red on black, while bg:1, normal, fg:2
    // gives green on blue. With fg:16 the sum is 0x10, foreground 0 on background 1, shown as 0 on
    // 4.
    int foreground, background;
    bool blink, reverse;
};

void PrintTo(const colour_case& c, std::ostream* out) {
    *out << c.name;
}

class Colours : public ::testing::TestWithParam<colour_case> {};

// The "X" is found through the cursor, which stands one column to its right. This works only while
// the "X" does not land in a window's last column, where the cursor would wrap to the next row.
TEST_P(Colours, ShowTheTextInTheTerminalsCells) {
    const colour_case& c = GetParam();
    vector<string> operations = {"start", "clear"};
    operations.insert(operations.end(), c.operations.begin(), c.operations.end());
    operations.push_back("write:X");
    auto run = run_driver(operations);
    const terminal_position cursor = terminal_cursor(*run->terminal);
    const terminal_cell cell = terminal_cell_at(*run->terminal, cursor.column - 1, cursor.row);
    EXPECT_EQ(cell.text, "X") << terminal_dump(*run->terminal);
    EXPECT_EQ(cell.foreground, c.foreground);
    EXPECT_EQ(cell.background, c.background);
    EXPECT_EQ(cell.blink, c.blink);
    EXPECT_EQ(cell.reverse, c.reverse);
    // Bright colours appear as reverse or not at all, so bold is wrong in every case.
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

// A change of colours or of window must affect later output only. The byte for S is 0xF0, black on
// white with blink; for P it is 0x0F, white on black without modes; the new window then drops the
// colours, so N shows the terminal's defaults.
TEST(Colours, EarlierTextKeepsItsAttributes) {
    auto run = run_driver({"start", "clear", "fg:0", "bg:15", "write:S", "fg:15", "bg:0", "write:P",
                           "window:1,1,80,25", "goto:1,2", "write:N"});
    struct expected_cell {
        int column, row;
        const char* text;
        int foreground, background;
        bool blink;
    };
    // S and P stand side by side on row 1, which shows that attributes are kept for each cell and
    // not for a whole row.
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

// A vt100 terminal description has no colours. Two runs are needed because the warning lasts only
// until the console first draws: the first run stops after the start to see it, the second writes
// and must find it gone.
TEST(Colours, TerminalWithoutColoursGetsAWarningAndTheStartGoesOn) {
    run_settings settings;
    settings.environment = {"TERM=vt100"};
    auto warned = run_driver({"start"}, settings);
    EXPECT_TRUE(terminal_wait_for_text(
        *warned->terminal, "Attention: A color terminal may be required to run this application !",
        std::chrono::milliseconds(0)))
        << terminal_dump(*warned->terminal);
    // The first refresh clears the terminal; the console works on without colours.
    auto used = run_driver({"start", "write:still", "fg:0", "bg:15", "write: here"}, settings);
    // An exact match of the whole screen: the warning has left no trace, and the colour operations
    // between the two writes neither print anything nor stop the output.
    expect_screen(*used->terminal, {{1, "still here"}});
}

// Since a start alone draws no text, any warning would appear here as a row that is not blank.
TEST(Colours, ColourTerminalGetsNoWarning) {
    auto run = run_driver({"start"});
    expect_screen(*run->terminal, {});
}

// ---- What the console reports ----

struct report_case {
    const char* name;
    vector<string> operations;
    vector<string> report;  // before the driver's closing "done"
};

void PrintTo(const report_case& c, std::ostream* out) {
    *out << c.name;
}

class Reports : public ::testing::TestWithParam<report_case> {};

// The whole report is compared, so an extra or missing line fails as well as a wrong one. The
// final "done" shows that the driver got through all its operations.
TEST_P(Reports, GiveTheWindowsAndCursorAsRequested) {
    const report_case& c = GetParam();
    auto run = run_driver(c.operations);
    vector<string> expected = c.report;
    expected.push_back("done");
    EXPECT_EQ(report_of(*run), expected);
}

// An info line gives the four requested edges, then the attribute byte, and ends with the mode 3,
// height, width and cursor column and row. The input row was requested as rows 24 to 25, so it
// reports a height of 2 although it has one row. fg:0 with bg:15 gives 15 * 16 + 0 = 240. The
// cursor counts within the window: from column 36 of 37, "abc" puts a and b on row 2 and c on row
// 3, leaving it at 2 3.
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

// The modes are read on both sides of "end": echo and line input must be off while the console
// runs, or the second line would prove nothing about their being restored.
TEST(ConsoleEnd, GivesTheTerminalBackItsLineModes) {
    auto run = run_driver({"start", "write:shown", "modes", "end", "modes"});
    EXPECT_EQ(report_of(*run),
              (vector<string>{"modes echo off lines off", "modes echo on lines on", "done"}));
    // The console's screen was an alternate one; the terminal shows its own screen again.
    EXPECT_FALSE(terminal_wait_for_text(*run->terminal, "shown", std::chrono::milliseconds(0)));
}

// ---- Input ----

struct input_case {
    const char* name;
    vector<string> operations;  // read after "start" and "ready"
    // Sent to the terminal byte for byte, with \r for the Return key. Being a string with its own
    // length, it can hold a NUL, provided that the length is given when it is built.
    string keys;
    vector<string> report;
    std::map<int, string> rows;  // what the echo left on the screen
};

void PrintTo(const input_case& c, std::ostream* out) {
    *out << c.name;
}

class Input : public ::testing::TestWithParam<input_case> {};

// "start" and "ready" are put in front of each case's operations because run_typing holds the keys
// back until "ready" is reported; the same line therefore heads the expected report.
TEST_P(Input, ReadsWhatWasTyped) {
    const input_case& c = GetParam();
    vector<string> operations = {"start", "ready"};
    operations.insert(operations.end(), c.operations.begin(), c.operations.end());
    auto run = run_typing(operations, c.keys);
    vector<string> expected = {"ready"};
    expected.insert(expected.end(), c.report.begin(), c.report.end());
    expected.push_back("done");
    EXPECT_EQ(report_of(*run), expected);
    expect_screen(*run->terminal, c.rows);
}

// The number after "line" counts bytes: "héllo 日本" is 13. A character that does not fit is refused
// whole, but a shorter one after it may still fit: with a maximum of 5, "abcd" leaves one byte, so
// é is dropped and x is taken. Erasing reaches text that has scrolled away: after 79 a's, b and
// cdefg, six erases also remove the b, and Z becomes byte 80. Some literals are split because a
// hex escape would otherwise swallow a following letter such as b.
INSTANTIATE_TEST_SUITE_P(
    CountedLine, Input,
    ::testing::Values(
        input_case{"EmptyLine", {"read-line:254"}, "\r", {"line 0 in-place "}, {}},
        input_case{"OrdinaryLine",
                   {"write:>", "read-line:254"},
                   "hello world\r",
                   {"line 11 in-place hello world"},
                   {{1, ">hello world"}}},
        input_case{"StopsAt254",
                   {"read-line:254"},
                   repeated('a', 260) + "\r",
                   {"line 254 in-place " + repeated('a', 254)},
                   {{1, repeated('a', 80)},
                    {2, repeated('a', 80)},
                    {3, repeated('a', 80)},
                    {4, repeated('a', 14)}}},
        input_case{"TakesUpTo255",
                   {"read-line:255"},
                   repeated('b', 256) + "\r",
                   {"line 255 in-place " + repeated('b', 255)},
                   {{1, repeated('b', 80)},
                    {2, repeated('b', 80)},
                    {3, repeated('b', 80)},
                    {4, repeated('b', 15)}}},
        input_case{"InvalidUtf8LeavesTheInputGoing",
                   {"read-line:254", "ended", "read-line:254"},
                   "a\xFF"
                   "b\r"
                   "ok\r",
                   {"line 3 in-place a\xFF"
                    "b",
                    "ended 0", "line 2 in-place ok"},
                   {{1, "a\uFFFDbok"}}},
        input_case{"IncompleteUtf8IsKeptAsTyped",
                   {"read-line:254"},
                   "\xE6\x97"
                   "x\r",
                   {"line 3 in-place \xE6\x97"
                    "x"},
                   {{1, "\uFFFDx"}}},
        input_case{"CursorLeftErasesAndFunctionKeysAreIgnored",
                   {"read-line:254"},
                   "ab\x1bOD"
                   "c\x1bOP"
                   "d\r",
                   {"line 3 in-place acd"},
                   {{1, "acd"}}},
        input_case{"NulIsRefused",
                   {"read-line:254"},
                   string("a\0b\r", 4),
                   {"line 2 in-place ab"},
                   {{1, "ab"}}},
        input_case{"MaximumZeroTakesNothing", {"read-line:0"}, "abc\r", {"line 0 in-place "}, {}},
        input_case{"EraseTakesBackTheLastCharacter",
                   {"read-line:254"},
                   "abcd\x7f\x7f"
                   "e\b\bx\r",
                   {"line 2 in-place ax"},
                   {{1, "ax"}}},
        input_case{"KillTakesBackTheLine",
                   {"write:>", "read-line:254"},
                   "abc\x15xy\r",
                   {"line 2 in-place xy"},
                   {{1, ">xy"}}},
        input_case{"Utf8IsStoredAsTyped",
                   {"read-line:254"},
                   "h\xC3\xA9llo \xE6\x97\xA5\xE6\x9C\xAC\r",
                   {"line 13 in-place h\xC3\xA9llo \xE6\x97\xA5\xE6\x9C\xAC"},
                   {{1, "héllo 日本"}}},
        input_case{"EraseTakesBackAWholeUtf8Character",
                   {"read-line:254"},
                   "\xE6\x97\xA5\xE6\x9C\xAC\x7f\r",
                   {"line 3 in-place \xE6\x97\xA5"},
                   {{1, "日"}}},
        input_case{"MaximumCountsBytes",
                   {"read-line:5"},
                   "abcd\xC3\xA9x\r",
                   {"line 5 in-place abcdx"},
                   {{1, "abcdx"}}},
        input_case{"EchoScrollsAOneRowWindowAndEraseFollows",
                   {"window:1,24,80,25", "read-line:254"},
                   repeated('a', 79) + "b" + "cdefg" + repeated('\x7f', 6) + "Z\r",
                   {"line 80 in-place " + repeated('a', 79) + "Z"},
                   {{24, "Z"}}},
        input_case{"EraseAcrossAWrappedRow",
                   {"window:23,6,60,19", "read-line:254"},
                   repeated('s', 40) + repeated('\x7f', 5) + "\r",
                   {"line 35 in-place " + repeated('s', 35)},
                   {{6, repeated(' ', 22) + repeated('s', 35)}}}),
    [](const auto& param_info) { return string(param_info.param.name); });

// The formatted read reports how many items it converted, so "none" gives 0 with the number still
// 0 and the text empty. Ctrl-C arrives as key 3 and does not interrupt the driver. Keys are whole
// characters in a UTF-8 locale: the bytes C3 A9 give 233 and E6 97 A5 give 26085. A polled key is
// taken from the input, so the line read after it starts with the next one.
INSTANTIATE_TEST_SUITE_P(
    Keys, Input,
    ::testing::Values(
        input_case{"FormattedRead",
                   {"read-formatted"},
                   "42 words\r",
                   {"formatted 2 42 words"},
                   {{1, "42 words"}}},
        input_case{"FormattedReadOfNoNumber",
                   {"read-formatted"},
                   "none\r",
                   {"formatted 0 0 "},
                   {{1, "none"}}},
        input_case{"KeyReadGivesReturnAndCtrlC",
                   {"key", "key", "key"},
                   "q\r\x03",
                   {"key 113", "key 13", "key 3"},
                   {{1, "^C"}}},  // the echoed Return took the cursor back to column 1
        input_case{"KeyReadOfAUtf8Character", {"key"}, "\xC3\xA9", {"key 233"}, {{1, "é"}}},
        input_case{"PolledKeyIsConsumedAndNotEchoed",
                   {"poll-wait", "read-line:254"},
                   "xabc\r",
                   {"poll 120", "line 3 in-place abc"},
                   {{1, "abc"}}},
        input_case{"PolledUtf8CharacterIsConsumedWhole",
                   {"poll-wait", "read-line:254"},
                   "\xE6\x97\xA5ok\r",
                   {"poll 26085", "line 2 in-place ok"},
                   {{1, "ok"}}}),
    [](const auto& param_info) { return string(param_info.param.name); });

// With no key typed, a poll must return 0 instead of waiting, and a second poll must do the same;
// if either blocked, the driver would not reach its end.
TEST(Input, PollWithoutAKeyGivesZero) {
    auto run = run_driver({"start", "poll", "poll"});
    EXPECT_EQ(report_of(*run), (vector<string>{"poll 0", "poll 0", "done"}));
}

TEST(Input, SingleByteLocaleStoresTheBytesTyped) {
    run_settings settings;
    settings.utf8 = false;
    auto run = start_driver({"start", "ready", "read-line:254"}, settings);
    // Fatal, unlike the check in run_typing: without "ready" there is no point in typing or in
    // comparing the report.
    ASSERT_TRUE(wait_for_report(*run, "ready"));
    terminal_send(*run->terminal, "a\xC3\xA9z\r");
    ASSERT_EQ(terminal_wait_exit(*run->terminal), 0);
    EXPECT_EQ(report_of(*run), (vector<string>{"ready", "line 4 in-place a\xC3\xA9z", "done"}));
}

// ---- The end of input ----

TEST(InputEnd, EveryReadReportsInputFromNowhere) {
    // Input from the null device ends at the first read, with no terminal hang-up involved.
    run_settings settings;
    settings.input_from_null = true;
    auto run = run_driver(
        {"start", "ended", "read-line:254", "ended", "read-formatted", "key", "poll", "poll-wait"},
        settings);
    // The end is known only once a read has met it, so the first "ended" is 0 and the second 1.
    // After that no read may block: the line is empty, the formatted read gives -1, and key and
    // poll give 0. Since 0 also means that no key is waiting, poll-wait needs the end-of-input
    // state to stop with "poll ended".
    EXPECT_EQ(report_of(*run),
              (vector<string>{"ended 0", "line 0 in-place ", "ended 1", "formatted -1 0 ", "key 0",
                              "poll 0", "poll ended", "done"}));
}

// A hang-up signal ends a process by default, so the driver must ignore it to live on and report.
// The unfinished line is still delivered with its 4 bytes; later reads return empty at once.
TEST(InputEnd, AHangUpEndsALineAndTheReads) {
    auto run = start_driver({"start", "ignore-hangup", "ready", "read-line:254", "ended",
                             "read-line:254", "poll-wait"});
    ASSERT_TRUE(wait_for_report(*run, "ready"));
    terminal_send(*run->terminal, "half");
    // The echo shows that the console has taken in all four keys. Hanging up sooner could lose
    // some of them and change the reported line.
    ASSERT_TRUE(terminal_wait_for_text(*run->terminal, "half"));
    terminal_hang_up(*run->terminal);
    EXPECT_EQ(terminal_wait_exit(*run->terminal), 0);
    EXPECT_EQ(report_of(*run), (vector<string>{"ready", "line 4 in-place half", "ended 1",
                                               "line 0 in-place ", "poll ended", "done"}));
}

// No read comes before the poll here, so polling must notice the end of input by itself; otherwise
// the loop would go on receiving 0 and the driver would not exit.
TEST(InputEnd, AHangUpEndsAPollLoop) {
    auto run = start_driver({"start", "ignore-hangup", "ready", "poll-wait"});
    ASSERT_TRUE(wait_for_report(*run, "ready"));
    terminal_hang_up(*run->terminal);
    EXPECT_EQ(terminal_wait_exit(*run->terminal), 0);
    EXPECT_EQ(report_of(*run), (vector<string>{"ready", "poll ended", "done"}));
}

}  // namespace
