// The full-screen program's screen while it talks, on a real pseudo-terminal: the status bar,
// where exchanges, command output and the banner go, /clear, long lines, UTF-8 text taught
// and shown, and the screen redrawn after /system, each a Fullscreen test of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fullscreen_fixture.h"

namespace {

using namespace std::chrono_literals;

// ---- Screen layout ----

TEST_F(Fullscreen, StatusBarIsBlackOnWhiteBlinkingAcrossRow23) {
    // The bar's text is 42 characters long, so checking all 80 columns also covers the blank cells
    // after it: the colours and the blinking must fill the row, not stop where the text does.
    auto terminal = start_talking();
    for (int column = 1; column <= 80; ++column) {
        const terminal_cell cell = terminal_cell_at(*terminal, column, 23);
        SCOPED_TRACE(column);
        EXPECT_EQ(cell.foreground, 0);
        EXPECT_EQ(cell.background, 7);
        EXPECT_TRUE(cell.blink);
    }
    // With no banner file and nothing said yet, the first and last conversation rows are blank,
    // and row 24 holds the prompt alone.
    for (int row : {1, 22, 24}) {
        EXPECT_EQ(terminal_row(*terminal, row), row == 24 ? ">" : "") << row;
    }
    // The prompt sits right below the bar, so a colour or blink left switched on after drawing the
    // bar would show here.
    const terminal_cell prompt = terminal_cell_at(*terminal, 1, 24);
    EXPECT_EQ(prompt.foreground, -1);
    EXPECT_EQ(prompt.background, -1);
    EXPECT_FALSE(prompt.blink);
    quit(*terminal);
}

TEST_F(Fullscreen, ExchangesStartOnRow22ScrollUpAndKeepThePreviousAnswer) {
    auto terminal = start_talking();
    exchange(*terminal, "hi", {{20, ""}, {21, ">hi"}, {22, "Hello there!"}});
    exchange(
        *terminal, "how are you",
        {{18, ""}, {19, ">hi"}, {20, "Hello there!"}, {21, ">how are you"}, {22, "Fine, thanks."}});
    // Three rows of scroll here instead of two: ">hi" goes from row 19 to 16, because the fallback
    // ends its own row and leaves row 22 blank, where an answer such as "Fine, thanks." stays on
    // row 22.
    exchange(*terminal, "what",
             {{16, ">hi"},
              {17, "Hello there!"},
              {18, ">how are you"},
              {19, "Fine, thanks."},
              {20, ">what"},
              {21, FALLBACK_ROW},
              {22, ""},
              {23, STATUS_BAR}});
    // The fallback ends its row, so the next exchange starts on the blank row below it.
    exchange(*terminal, "hello",
             {{18, ">what"}, {19, FALLBACK_ROW}, {20, ""}, {21, ">hello"}, {22, "Hello there!"}});
    // Text comparison does not see attributes, so this cell shows that text written beside the bar
    // takes on neither its background nor its blinking.
    const terminal_cell answer = terminal_cell_at(*terminal, 1, 22);
    EXPECT_EQ(answer.background, -1);
    EXPECT_FALSE(answer.blink);
    quit(*terminal);
}

TEST_F(Fullscreen, EmptyLineWritesNothingAndThePromptComesBack) {
    auto terminal = start_talking();
    exchange(*terminal, "hi", {{21, ">hi"}, {22, "Hello there!"}});
    // Two lines go in: one with nothing typed and one of three spaces. They leave nothing on the
    // screen to wait for, so the next exchange does the checking.
    terminal_send(*terminal, "\r   \r");
    // Had the empty lines written anything, it would stand between the two exchanges.
    exchange(*terminal, "hello",
             {{18, ""}, {19, ">hi"}, {20, "Hello there!"}, {21, ">hello"}, {22, "Hello there!"}});
    quit(*terminal);
}

TEST_F(Fullscreen, CommandOutputScrollsUpIntact) {
    auto terminal = start_talking();
    exchange(*terminal, "hi", {{22, "Hello there!"}});
    // The command itself is not echoed: its output stands directly below the last answer, and ends
    // its row, which leaves row 22 blank.
    exchange(*terminal, "/debug",
             {{19, ">hi"}, {20, "Hello there!"}, {21, ">> Debug mode is now: ON"}, {22, ""}});
    // The screen moves up twelve rows, one for a line end and eleven for the help lines, so the
    // debug message goes from row 21 to 9 and the blank row that was 22 becomes row 10.
    exchange(*terminal, "/help",
             {{8, "Hello there!"},
              {9, ">> Debug mode is now: ON"},
              {10, ""},
              {11, ">>"},
              {12, ">> Avaliable commands:"},
              {13, ">> ~~~~~~~~~~~~~~~~~~~"},
              {14, ">> /quit              Quits Quazzle"},
              {15, ">> /new               Add new keywords to the datafile"},
              {16, ">> /debug             Toggle debug mode"},
              {17, ">> /system            Temporarily exit to shell"},
              {18, ">> /file <filename>   Open/create a new datafile"},
              {19, ">> /clear             Clear screen"},
              {20, ">> /help              Show this help screen"},
              {21, ">>"},
              {22, ""}});
    quit(*terminal);
}

TEST_F(Fullscreen, BannerLongerThanTheConversationScrollsThroughIt) {
    std::string banner;
    for (int line = 1; line <= 30; ++line)
        banner += "banner line " + std::to_string(line) + "\n";
    write_file("quazzle.ban", banner);
    auto terminal = start_talking();
    EXPECT_TRUE(wait_for_rows(
        *terminal, {{1, "banner line 10"}, {21, "banner line 30"}, {22, ""}, {23, STATUS_BAR}}))
        << dump(*terminal);
    exchange(*terminal, "hi",
             {{1, "banner line 12"}, {19, "banner line 30"}, {22, "Hello there!"}});
    quit(*terminal);
}

// The banner comes in pieces larger than console output takes at a time; nothing of it is
// lost, and no character is cut in two where the pieces meet.
TEST_F(Fullscreen, LongBannerOfMultibyteCharactersShowsWhole) {
    // "é" is two bytes in UTF-8, so a line is 59 * 2 + 1 = 119 bytes. The odd length shifts the
    // characters by one byte from row to row: in every second row they start at odd offsets, where
    // a cut at an even offset would split one.
    std::string line;
    for (int i = 0; i < 59; ++i)
        line += "é";
    std::string banner;
    // 21 lines with their line ends fill rows 1 to 21 and leave the cursor on row 22, so nothing
    // scrolls away and the whole banner of 2499 bytes can be compared.
    for (int row = 1; row <= 21; ++row)
        banner += line + "\n";
    write_file("quazzle.ban", banner);
    auto terminal = start_talking();
    screen_rows rows;
    for (int row = 1; row <= 21; ++row)
        rows[row] = line;
    rows[22] = "";
    EXPECT_TRUE(wait_for_rows(*terminal, rows)) << dump(*terminal);
    quit(*terminal);
}

// A NUL byte shows nothing and does not end the text written.
TEST_F(Fullscreen, BannerWithANulByteShowsTheRestOfIt) {
    // The length of 22 is given because a string made from the bare literal would end at the NUL;
    // it must be changed along with the text.
    write_file("quazzle.ban", std::string("Wel\0come!\nSecond line\n", 22));
    auto terminal = start_talking();
    EXPECT_TRUE(wait_for_rows(*terminal, {{1, "Welcome!"}, {2, "Second line"}})) << dump(*terminal);
    quit(*terminal);
}

TEST_F(Fullscreen, BannerWithoutFinalLineEndStaysWhenTheFirstExchangeScrollsIt) {
    // 22 lines without a last line end fill the conversation rows exactly, with no scroll. Row 22
    // is then in use, and the first exchange must move it up to row 20 rather than write over it.
    std::string banner;
    for (int line = 1; line <= 22; ++line) {
        banner += "row " + std::to_string(line) + (line < 22 ? "\n" : "");
    }
    write_file("quazzle.ban", banner);
    auto terminal = start_talking();
    EXPECT_TRUE(wait_for_rows(*terminal, {{1, "row 1"}, {22, "row 22"}})) << dump(*terminal);
    exchange(*terminal, "hi", {{19, "row 21"}, {20, "row 22"}, {21, ">hi"}, {22, "Hello there!"}});
    quit(*terminal);
}

TEST_F(Fullscreen, ClearLeavesABlankScreenWithTheStatusBarAndThePrompt) {
    write_file("quazzle.ban", "Welcome!\n");
    auto terminal = start_talking();
    exchange(*terminal, "hi", {{22, "Hello there!"}});
    // All 22 rows are listed, since a row left out of the map is not compared. The exchange helper
    // adds the waits for the bar and the prompt.
    screen_rows blank;
    for (int row = 1; row <= 22; ++row)
        blank[row] = "";
    exchange(*terminal, "/clear", blank);
    // Column 80 lies beyond the bar's text, so its background shows that the bar was redrawn at
    // full width, which the row's text cannot tell.
    EXPECT_EQ(terminal_cell_at(*terminal, 80, 23).background, 7);
    exchange(*terminal, "hi", {{20, ""}, {21, ">hi"}, {22, "Hello there!"}});
    quit(*terminal);
}

// A line of 79 typed characters is 80 with its line end and gets one line end before its
// echo; one of 80 gets two, so a blank row stands between the last answer and the echo.
TEST_F(Fullscreen, LongLinesGetOneOrTwoLineEndsBeforeTheirEcho) {
    struct long_line {
        int typed;
        int rows_from_answer_to_echo;
    };
    // Each case runs a program of its own, so the rows start blank and no earlier "Hello there!"
    // can be mistaken for this one's.
    for (const long_line c : {long_line{79, 1}, long_line{80, 2}}) {
        SCOPED_TRACE(c.typed);
        auto terminal = start_talking();
        exchange(*terminal, "hi", {{22, "Hello there!"}});
        const std::string echo = ">" + std::string(c.typed, 'w');
        terminal_send(*terminal, std::string(c.typed, 'w') + "\r");
        // The fallback is waited for first: until the program has read the keys, the old prompt is
        // still on the screen and would satisfy the second wait at once.
        ASSERT_TRUE(terminal_wait_for_text(*terminal, FALLBACK_ROW) && wait_for_prompt(*terminal))
            << dump(*terminal);
        // Zero stands for a row not found. If both are missing the difference is 0, which matches
        // neither case, so the test still fails.
        int answer_row = 0, echo_row = 0;
        for (int row = 1; row <= 22; ++row) {
            if (terminal_row(*terminal, row) == "Hello there!") answer_row = row;
            // With the prompt sign, 79 typed characters make exactly 80 columns, while 80 make 81
            // and run on to a second row; the comparison therefore takes just the first 80.
            if (terminal_row(*terminal, row) == echo.substr(0, 80)) echo_row = row;
        }
        EXPECT_EQ(echo_row - answer_row, c.rows_from_answer_to_echo) << dump(*terminal);
        quit(*terminal);
    }
}

TEST_F(Fullscreen, ReadTakesAt254Characters) {
    auto terminal = start_talking();
    // Six characters more than a line holds; the Return after them must still end the line.
    terminal_send(*terminal, std::string(260, 'b') + "\r");
    ASSERT_TRUE(terminal_wait_for_text(*terminal, FALLBACK_ROW) && wait_for_prompt(*terminal))
        << dump(*terminal);
    int shown = 0;
    // The echo of 255 characters with its ">" spreads over four rows, so the letters are counted
    // across the conversation instead of compared by row. Any other text shown there must contain
    // no "b", or it would add to the count.
    for (int row = 1; row <= 22; ++row) {
        const std::string text = terminal_row(*terminal, row);
        shown += static_cast<int>(std::count(text.begin(), text.end(), 'b'));
    }
    EXPECT_EQ(shown, 254) << dump(*terminal);
    quit(*terminal);
}

// ---- Teaching and UTF-8 ----

TEST_F(Fullscreen, Utf8TextShowsAsCharactersAndIsStoredAsTyped) {
    write_file("quazzle.dat", "Ça va très bien|café\n");
    auto terminal = start_talking();
    exchange(*terminal, "café", {{21, ">café"}, {22, "Ça va très bien"}});
    // Columns count characters, not bytes: in ">café" the "é" is the fifth cell, and that one cell
    // holds both of its bytes.
    EXPECT_EQ(terminal_cell_at(*terminal, 5, 21).text, "é");
    EXPECT_EQ(terminal_cell_at(*terminal, 1, 22).text, "Ç");
    terminal_send(*terminal, "/new\r");
    ASSERT_TRUE(terminal_wait_for_text(*terminal, ">> Enter keywords:")) << dump(*terminal);
    terminal_send(*terminal, "thé\r");
    ASSERT_TRUE(terminal_wait_for_text(*terminal, ">> Enter answer:")) << dump(*terminal);
    terminal_send(*terminal, "Un thé, très chaud.\r");
    ASSERT_TRUE(terminal_wait_for_text(*terminal, ">> OK.") && wait_for_prompt(*terminal))
        << dump(*terminal);
    // The keywords are asked for first but stored last, after the bar. The file is read after ">>
    // OK." has appeared, and the earlier line must be unchanged.
    EXPECT_EQ(read_file(directory / "quazzle.dat"),
              "Ça va très bien|café\nUn thé, très chaud.|thé\n");
    // The same running program answers from the new line, without a restart.
    exchange(*terminal, "thé", {{21, ">thé"}, {22, "Un thé, très chaud."}});
    quit(*terminal);
}

// ---- Shell escape ----

TEST_F(Fullscreen, SystemRunsAShellOnANormalTerminalAndRedrawsTheScreen) {
    struct shell_case {
        const char* leave;
        std::string row_24;  // after the redraw
    };
    // A plain "exit" passes on the status of the last command, here a successful echo, so it must
    // end like "exit 0".
    const shell_case cases[] = {
        {"exit", ">"},
        {"exit 0", ">"},
        {"exit 1", ">> Errorcode!=0. /bin/sh  not in path ?"},
    };
    for (const shell_case& c : cases) {
        SCOPED_TRACE(c.leave);
        auto terminal = start_talking();
        exchange(*terminal, "hi", {{22, "Hello there!"}});
        terminal_send(*terminal, "/system\r");
        ASSERT_TRUE(terminal_wait_for_text(*terminal, ">> Type exit to return..."))
            << dump(*terminal);
        // Echo, line editing and Return work: the shell takes a command and runs it.
        terminal_send(*terminal, "echo answer-$((6*7x\x7f))\r");
        // The typed line contains the sum, not its result, so "answer-42" can come only from the
        // shell having run it.
        ASSERT_TRUE(terminal_wait_for_text(*terminal, "answer-42")) << dump(*terminal);
        // The x followed by the delete byte is gone from the echoed line, which shows that the
        // terminal's own line editing is back on.
        EXPECT_TRUE(terminal_wait_for_text(*terminal, "echo answer-$((6*7))")) << dump(*terminal);
        terminal_send(*terminal, std::string(c.leave) + "\r");
        // The usual prompt wait does not fit here: after a failed shell, row 24 holds the error
        // message, with the cursor still at column 2.
        ASSERT_TRUE(terminal_wait_until(*terminal, [&] {
            return terminal_row(*terminal, 23) == STATUS_BAR &&
                   terminal_row(*terminal, 24) == c.row_24 &&
                   terminal_cursor(*terminal) == terminal_position{2, 24};
        })) << dump(*terminal);
        for (int row = 1; row <= 22; ++row)
            EXPECT_EQ(terminal_row(*terminal, row), "") << row;
        // Row 25 lies below the prompt, where the shell may have written; the redraw has to blank
        // it as well.
        EXPECT_EQ(terminal_row(*terminal, 25), "");
        // In the third case this also shows that the error message leaves row 24 once a line has
        // been entered.
        exchange(*terminal, "hi", {{21, ">hi"}, {22, "Hello there!"}, {24, ">"}});
        quit(*terminal);
    }
}

}  // namespace
