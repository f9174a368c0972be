// The full-screen program on a real pseudo-terminal, seen through a terminal emulator.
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

#include "session_texts.h"
#include "temporary_directory.h"
#include "terminal_screen.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The complete text of row 23. Tests compare it for equality, so anything added to the bar makes
// wait_for_prompt fail.
const std::string STATUS_BAR = "Quazzle v0.8l   *private*  #do-it-yourself";

// Rows expected on the screen, by row number.
using screen_rows = std::map<int, std::string>;

// The fixture shared by the tests below. GoogleTest builds a new object for every test, so each
// gets a directory and datafile of its own. A test writes the files it needs, starts the program
// with start or start_talking, talks to it through exchange and ends it with quit, which also
// checks the exit status.
class Fullscreen : public testing::Test {
protected:
    // Must stay declared before the path below, which is initialised from it; members are
    // initialised in the order of their declaration.
    temporary_directory temporary;
    fs::path directory = temporary.path;

    void SetUp() override {
        // Each line is an answer, a bar and its keywords: "hi" or "hello" brings "Hello there!". A
        // test that needs other contents overwrites the file before it starts the program.
        write_file("quazzle.dat", "Hello there!|hi hello\nFine, thanks.|how are you\n");
    }

    void write_file(const std::string& name, const std::string& text) {
        // Opening truncates, so an existing file is replaced. Binary mode keeps the bytes as
        // given, and the unnamed stream is closed at the end of the statement, so the text is on
        // file before the program starts.
        std::ofstream(directory / name, std::ios::binary) << text;
    }

    // On the default 80x25 screen the conversation takes rows 1 to 22, the status bar row 23 and
    // the input row 24; row 25 stays blank.
    std::unique_ptr<terminal_screen> start(int columns = 80, int rows = 25) {
        terminal_options options;
        options.argv = {QUAZZLE_PROGRAM};
        options.directory = directory;
        options.columns = columns;
        options.rows = rows;
        return terminal_start(options);
    }

    // Started and past the splash: the status bar and the prompt are on the screen.
    std::unique_ptr<terminal_screen> start_talking() {
        auto terminal = start();
        // EXPECT rather than ASSERT, because ASSERT cannot leave a function that returns a value.
        // After a failure the terminal is still returned and the test goes on.
        EXPECT_TRUE(terminal_wait_for_text(*terminal, "Press any key...")) << dump(*terminal);
        terminal_send(*terminal, "x");
        EXPECT_TRUE(wait_for_prompt(*terminal)) << dump(*terminal);
        return terminal;
    }

    static std::string dump(const terminal_screen& terminal) {
        return "\n" + terminal_dump(terminal);
    }

    // The program waits for a line: the status bar drawn, the prompt alone on row 24.
    static bool wait_for_prompt(terminal_screen& terminal) {
        // All three must hold in the same look at the screen. The cursor in column 2 stands right
        // after the ">", so a prompt drawn before the cursor has settled does not count yet.
        return terminal_wait_until(terminal, [&] {
            return terminal_row(terminal, 23) == STATUS_BAR && terminal_row(terminal, 24) == ">" &&
                   terminal_cursor(terminal) == terminal_position{2, 24};
        });
    }

    static bool wait_for_rows(terminal_screen& terminal, const screen_rows& rows) {
        return terminal_wait_until(terminal, [&] {
            // Every look compares all the rows afresh, so matches from different moments do not
            // add up. An empty text requires a blank row.
            for (const auto& [row, text] : rows) {
                if (terminal_row(terminal, row) != text) return false;
            }
            return true;
        });
    }

    // Types the line and Return, then waits for the rows it should leave and the prompt.
    static void exchange(terminal_screen& terminal, const std::string& line,
                         const screen_rows& rows) {
        // The rows are waited for first, since the prompt from before the line may still be on the
        // screen. For the same reason a caller should name at least one row that does not match
        // until the line has been answered. If the rows never come, the prompt is not waited for.
        terminal_send(terminal, line + "\r");
        EXPECT_TRUE(wait_for_rows(terminal, rows) && wait_for_prompt(terminal))
            << "after " << line << dump(terminal);
    }

    static void quit(terminal_screen& terminal) {
        terminal_send(terminal, "/quit\r");
        // Waiting for the exit here also lets a test read the datafile, or start the program again
        // in the same directory, without two programs running at once.
        EXPECT_EQ(terminal_wait_exit(terminal), 0) << dump(terminal);
    }
};

// ---- Splash ----

TEST_F(Fullscreen, SplashBoxShowsVersionNoticeAndKeyPrompt) {
    auto terminal = start();
    ASSERT_TRUE(terminal_wait_for_text(*terminal, "Press any key...")) << dump(*terminal);
    // Blanks before a text count in the comparison, so 22 of them place its first character in
    // column 23.
    const std::string box(22, ' ');  // the box starts in column 23
    const screen_rows splash = {
        {5, ""},
        {6, box + "Quazzle version 0.8l"},
        {7, box + "The do-it-yourself-offline IRC"},
        {8, ""},
        {11, box + "(c) 2026 The Quazzle developers"},
        {12, box + "Free software, MIT licence"},
        {13, ""},
        {17, box + "Press any key..."},
        {18, ""},
        {23, ""},
    };
    EXPECT_TRUE(wait_for_rows(*terminal, splash)) << dump(*terminal);
    EXPECT_EQ(terminal_cursor(*terminal), (terminal_position{23, 18}));
    // The cell holds the "Q" of the version row. It has the same foreground value as the prompt in
    // the status bar test, not the bar's 0.
    EXPECT_EQ(terminal_cell_at(*terminal, 23, 6).foreground, -1);
    terminal_send(*terminal, "q");
    // The prompt must stand alone on row 24, so this also shows that the "q" was not taken as
    // typed text.
    EXPECT_TRUE(wait_for_prompt(*terminal)) << dump(*terminal);
    quit(*terminal);
}

TEST_F(Fullscreen, KeyThatEndsTheSplashIsNotPartOfTheFirstLine) {
    auto terminal = start_talking();  // ended the splash with "x"
    // The exact echo is what matters: a leftover "x" would turn it into ">xhi".
    exchange(*terminal, "hi", {{21, ">hi"}, {22, "Hello there!"}});
    quit(*terminal);
}

// The wait polls without keeping a processor busy.
TEST_F(Fullscreen, SplashKeyWaitLeavesTheProcessorIdle) {
    auto terminal = start();
    ASSERT_TRUE(terminal_wait_for_text(*terminal, "Press any key..."));
    auto cpu_ticks = [&] {
        std::ifstream stat("/proc/" + std::to_string(terminal->child) + "/stat");
        std::string field;
        // Thirteen fields are skipped so that the next two read are user and system time, the 14th
        // and 15th in Linux's stat line.
        for (int i = 1; i <= 13; ++i)
            stat >> field;  // up to the program's name and state
        long user = 0, system = 0;
        stat >> user >> system;
        return user + system;
    };
    const long before = cpu_ticks();
    const auto began = std::chrono::steady_clock::now();
    terminal_wait_until(
        *terminal, [] { return false; }, 1000ms);
    // The time that really passed is measured, since the wait may last longer than the 1000 ms
    // asked for and the limit is a share of it.
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const double busy = static_cast<double>(cpu_ticks() - before) / sysconf(_SC_CLK_TCK);
    // A quarter of the time is a wide margin: a loop that never slept would use close to the whole
    // second, a sleeping one almost nothing.
    EXPECT_LT(busy, seconds / 4) << "the splash used " << busy << " s of processor in " << seconds;
    terminal_send(*terminal, "x");
    ASSERT_TRUE(wait_for_prompt(*terminal));
    quit(*terminal);
}

// The numbers drawn while the splash waits make tie-breaks differ from run to run.
TEST_F(Fullscreen, TieBreaksDependOnHowLongTheSplashWaited) {
    std::string entries;
    // All ten answers have the same keyword, so nothing but the drawn numbers can decide between
    // them.
    for (char answer = 'A'; answer <= 'J'; ++answer)
        entries += std::string("Tie ") + answer + "|tie\n";
    write_file("quazzle.dat", entries);
    auto answers_after_waiting = [&](std::chrono::milliseconds wait) {
        auto terminal = start();
        EXPECT_TRUE(terminal_wait_for_text(*terminal, "Press any key..."));
        terminal_wait_until(
            *terminal, [] { return false; }, wait);
        terminal_send(*terminal, "x");
        EXPECT_TRUE(wait_for_prompt(*terminal));
        // Six lines are sent because a single answer out of ten could easily be the same in both
        // runs; six in a row hardly can.
        terminal_send(*terminal, "tie\rtie\rtie\rtie\rtie\rtie\r");
        // Each exchange keeps two rows: the echo and the answer.
        EXPECT_TRUE(terminal_wait_until(*terminal, [&] {
            // The sixth answer belongs on row 22 and the first echo on row 11, ten rows above the
            // last echo. Checking both ends means the whole block is in place before it is read.
            return terminal_row(*terminal, 11) == ">tie" &&
                   terminal_row(*terminal, 22).starts_with("Tie ") &&
                   terminal_row(*terminal, 24) == ">";
        })) << dump(*terminal);
        std::string answers;
        for (int row = 12; row <= 22; row += 2)
            answers += terminal_row(*terminal, row);
        quit(*terminal);
        return answers;
    };
    EXPECT_NE(answers_after_waiting(100ms), answers_after_waiting(700ms));
}

// ---- Screen layout ----

TEST_F(Fullscreen, StatusBarIsBlackOnWhiteBlinkingAcrossRow23) {
    auto terminal = start_talking();
    // Each cell is checked, because the bar's text is shorter than the row and the blanks after it
    // must carry the colours too.
    for (int column = 1; column <= 80; ++column) {
        const terminal_cell cell = terminal_cell_at(*terminal, column, 23);
        SCOPED_TRACE(column);
        EXPECT_EQ(cell.foreground, 0);
        EXPECT_EQ(cell.background, 7);
        EXPECT_TRUE(cell.blink);
    }
    // Before the first exchange the conversation is blank at its top and bottom rows, and the
    // input row holds nothing but the prompt.
    for (int row : {1, 22, 24}) {
        EXPECT_EQ(terminal_row(*terminal, row), row == 24 ? ">" : "") << row;
    }
    // The input row lies directly below the bar and must not take over its colours or blinking.
    const terminal_cell prompt = terminal_cell_at(*terminal, 1, 24);
    EXPECT_EQ(prompt.foreground, -1);
    EXPECT_EQ(prompt.background, -1);
    EXPECT_FALSE(prompt.blink);
    quit(*terminal);
}

TEST_F(Fullscreen, ExchangesStartOnRow22ScrollUpAndKeepThePreviousAnswer) {
    auto terminal = start_talking();
    // An answer from the datafile stays on row 22 without a line end, so the echo is on row 21.
    // The next exchange moves both up by two, to rows 19 and 20.
    exchange(*terminal, "hi", {{20, ""}, {21, ">hi"}, {22, "Hello there!"}});
    exchange(
        *terminal, "how are you",
        {{18, ""}, {19, ">hi"}, {20, "Hello there!"}, {21, ">how are you"}, {22, "Fine, thanks."}});
    // No keyword fits "what", so the fallback comes. It takes a row more than an ordinary answer
    // because of its line end: ">hi" moves up three rows, from 19 to 16, and row 22 is left blank.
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
    // The answer on row 22 touches the status bar, so its first cell is checked for the bar's
    // background and blinking.
    const terminal_cell answer = terminal_cell_at(*terminal, 1, 22);
    EXPECT_EQ(answer.background, -1);
    EXPECT_FALSE(answer.blink);
    quit(*terminal);
}

TEST_F(Fullscreen, EmptyLineWritesNothingAndThePromptComesBack) {
    auto terminal = start_talking();
    exchange(*terminal, "hi", {{21, ">hi"}, {22, "Hello there!"}});
    // Two lines are sent, one empty and one of three blanks; both must count as empty.
    terminal_send(*terminal, "\r   \r");
    // Had the empty lines written anything, it would stand between the two exchanges.
    exchange(*terminal, "hello",
             {{18, ""}, {19, ">hi"}, {20, "Hello there!"}, {21, ">hello"}, {22, "Hello there!"}});
    quit(*terminal);
}

TEST_F(Fullscreen, CommandOutputScrollsUpIntact) {
    auto terminal = start_talking();
    exchange(*terminal, "hi", {{22, "Hello there!"}});
    // The command itself gets no echo: the output follows the last answer directly and ends its
    // row, which leaves row 22 blank.
    exchange(*terminal, "/debug",
             {{19, ">hi"}, {20, "Hello there!"}, {21, ">> Debug mode is now: ON"}, {22, ""}});
    // The help is eleven rows long and follows the blank row, now row 10. Together with its own
    // final line end it moves the earlier rows up by twelve, the debug message from 21 to 9.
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
    // The echo and the answer move the banner up two rows and leave the blank row after it on row
    // 20.
    exchange(*terminal, "hi",
             {{1, "banner line 12"}, {19, "banner line 30"}, {22, "Hello there!"}});
    quit(*terminal);
}

// The banner comes in pieces larger than console output takes at a time; nothing of it is
// lost, and no character is cut in two where the pieces meet.
TEST_F(Fullscreen, LongBannerOfMultibyteCharactersShowsWhole) {
    std::string line;
    // Each "é" is two bytes, so a row with its line end is 2 * 59 + 1 = 119 bytes. The odd length
    // makes characters start at even offsets on one row and at odd offsets on the next, so that
    // cuts between pieces can fall inside one.
    for (int i = 0; i < 59; ++i)
        line += "é";
    std::string banner;
    // With 21 rows and the blank one after them the banner just fills the window, so nothing
    // scrolls away and every row can be compared.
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
    // The length is given because a string built from the literal alone would end at the NUL. It
    // counts 10 bytes up to the first line end and 12 for the second line.
    write_file("quazzle.ban", std::string("Wel\0come!\nSecond line\n", 22));
    auto terminal = start_talking();
    EXPECT_TRUE(wait_for_rows(*terminal, {{1, "Welcome!"}, {2, "Second line"}})) << dump(*terminal);
    quit(*terminal);
}

TEST_F(Fullscreen, BannerWithoutFinalLineEndStaysWhenTheFirstExchangeScrollsIt) {
    std::string banner;
    for (int line = 1; line <= 22; ++line) {
        // Row 22 gets no line end, so the text fills the window exactly and the cursor is left on
        // the last row of text.
        banner += "row " + std::to_string(line) + (line < 22 ? "\n" : "");
    }
    write_file("quazzle.ban", banner);
    auto terminal = start_talking();
    EXPECT_TRUE(wait_for_rows(*terminal, {{1, "row 1"}, {22, "row 22"}})) << dump(*terminal);
    // The echo must begin a row of its own instead of continuing "row 22", and no blank row may
    // come between them.
    exchange(*terminal, "hi", {{19, "row 21"}, {20, "row 22"}, {21, ">hi"}, {22, "Hello there!"}});
    quit(*terminal);
}

TEST_F(Fullscreen, ClearLeavesABlankScreenWithTheStatusBarAndThePrompt) {
    write_file("quazzle.ban", "Welcome!\n");
    auto terminal = start_talking();
    exchange(*terminal, "hi", {{22, "Hello there!"}});
    screen_rows blank;
    for (int row = 1; row <= 22; ++row)
        blank[row] = "";
    exchange(*terminal, "/clear", blank);
    // Blank cells do not show in a row's text, so the background of the last column tells whether
    // the whole bar was drawn again.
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
    for (const long_line c : {long_line{79, 1}, long_line{80, 2}}) {
        SCOPED_TRACE(c.typed);
        auto terminal = start_talking();
        exchange(*terminal, "hi", {{22, "Hello there!"}});
        const std::string echo = ">" + std::string(c.typed, 'w');
        // Sent without exchange, since the rows the echo lands on depend on its length: with the
        // ">" it is 80 characters and fills one row, or 81 and runs on to a second.
        terminal_send(*terminal, std::string(c.typed, 'w') + "\r");
        ASSERT_TRUE(terminal_wait_for_text(*terminal, FALLBACK_ROW) && wait_for_prompt(*terminal))
            << dump(*terminal);
        int answer_row = 0, echo_row = 0;
        for (int row = 1; row <= 22; ++row) {
            if (terminal_row(*terminal, row) == "Hello there!") answer_row = row;
            // Only the first 80 characters can stand on the echo's first row, so the longer case
            // is found by that part. A row that is not found stays 0 and makes the difference
            // below wrong.
            if (terminal_row(*terminal, row) == echo.substr(0, 80)) echo_row = row;
        }
        EXPECT_EQ(echo_row - answer_row, c.rows_from_answer_to_echo) << dump(*terminal);
        quit(*terminal);
    }
}

TEST_F(Fullscreen, ReadTakesAt254Characters) {
    auto terminal = start_talking();
    // Six characters more than the 254 that are kept; the Return after them must still end the
    // line.
    terminal_send(*terminal, std::string(260, 'b') + "\r");
    ASSERT_TRUE(terminal_wait_for_text(*terminal, FALLBACK_ROW) && wait_for_prompt(*terminal))
        << dump(*terminal);
    int shown = 0;
    for (int row = 1; row <= 22; ++row) {
        const std::string text = terminal_row(*terminal, row);
        // With its ">" the echo is 255 characters long and covers four rows, so the letters are
        // counted over the whole conversation instead of in one row.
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
    // In ">café" the "é" is the fifth character, so finding it in column 5 shows that its two
    // bytes take a single cell.
    EXPECT_EQ(terminal_cell_at(*terminal, 5, 21).text, "é");
    EXPECT_EQ(terminal_cell_at(*terminal, 1, 22).text, "Ç");
    terminal_send(*terminal, "/new\r");
    // Each question is waited for before its reply is typed, so a failure shows which step of the
    // dialogue did not come.
    ASSERT_TRUE(terminal_wait_for_text(*terminal, ">> Enter keywords:")) << dump(*terminal);
    terminal_send(*terminal, "thé\r");
    ASSERT_TRUE(terminal_wait_for_text(*terminal, ">> Enter answer:")) << dump(*terminal);
    terminal_send(*terminal, "Un thé, très chaud.\r");
    ASSERT_TRUE(terminal_wait_for_text(*terminal, ">> OK.") && wait_for_prompt(*terminal))
        << dump(*terminal);
    // The dialogue asks for the keywords first, but the line is stored with the answer first, as
    // in the rest of the file. The program is still running, so the entry has to be written by the
    // time ">> OK." shows.
    EXPECT_EQ(read_file(directory / "quazzle.dat"),
              "Ça va très bien|café\nUn thé, très chaud.|thé\n");
    exchange(*terminal, "thé", {{21, ">thé"}, {22, "Un thé, très chaud."}});
    quit(*terminal);
}

// ---- Shell escape ----

TEST_F(Fullscreen, SystemRunsAShellOnANormalTerminalAndRedrawsTheScreen) {
    struct shell_case {
        const char* leave;
        std::string row_24;  // after the redraw
    };
    // Only a status other than 0 leaves a message on the input row; after the other two the plain
    // prompt is back.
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
        ASSERT_TRUE(terminal_wait_for_text(*terminal, "answer-42")) << dump(*terminal);
        EXPECT_TRUE(terminal_wait_for_text(*terminal, "echo answer-$((6*7))")) << dump(*terminal);
        terminal_send(*terminal, std::string(c.leave) + "\r");
        // wait_for_prompt does not serve here, since after "exit 1" row 24 holds the message. The
        // cursor stands in column 2 in all the cases.
        ASSERT_TRUE(terminal_wait_until(*terminal, [&] {
            return terminal_row(*terminal, 23) == STATUS_BAR &&
                   terminal_row(*terminal, 24) == c.row_24 &&
                   terminal_cursor(*terminal) == terminal_position{2, 24};
        })) << dump(*terminal);
        for (int row = 1; row <= 22; ++row)
            EXPECT_EQ(terminal_row(*terminal, row), "") << row;
        EXPECT_EQ(terminal_row(*terminal, 25), "");
        // Row 24 is asked for as well, to show that the next line clears the message away.
        exchange(*terminal, "hi", {{21, ">hi"}, {22, "Hello there!"}, {24, ">"}});
        quit(*terminal);
    }
}

// ---- Ending ----

// What the terminal's line discipline is set to: echo and line editing again once the
// program has given the terminal back.
bool terminal_in_normal_modes(const terminal_screen& terminal) {
    termios modes{};
    if (tcgetattr(terminal.master, &modes) != 0) return false;
    // All four must be on: echo, line editing, Return read as a line end, and output processing. A
    // program that leaves the terminal in raw mode fails on any of them.
    return (modes.c_lflag & ECHO) && (modes.c_lflag & ICANON) && (modes.c_iflag & ICRNL) &&
           (modes.c_oflag & OPOST);
}

TEST_F(Fullscreen, QuitRestoresTheTerminal) {
    auto terminal = start_talking();
    exchange(*terminal, "hi", {{22, "Hello there!"}});
    quit(*terminal);
    EXPECT_TRUE(terminal_in_normal_modes(*terminal));
    // Back on the terminal's own screen: the program's screen is gone.
    EXPECT_FALSE(terminal_wait_for_text(*terminal, "Hello there!", 200ms)) << dump(*terminal);
    EXPECT_FALSE(terminal_cell_at(*terminal, 1, 1).blink);
}

TEST_F(Fullscreen, QuitRightAfterTheStartClosesTheDatafileAndExits) {
    auto terminal = start_talking();
    quit(*terminal);
    EXPECT_TRUE(terminal_in_normal_modes(*terminal));
    // A session in which nothing was taught must leave the datafile exactly as SetUp wrote it.
    EXPECT_EQ(read_file(directory / "quazzle.dat"),
              "Hello there!|hi hello\nFine, thanks.|how are you\n");
}

TEST_F(Fullscreen, EndOfTerminalInputEndsTheProgramAsQuitDoes) {
    struct hang_up_case {
        const char* when;
        std::string typed_before;  // after the splash; empty: hang up on the splash
        bool past_splash;
    };
    const hang_up_case cases[] = {
        {"on the splash", "", false},
        {"at the prompt", "", true},
        {"while typing", "half a li", true},
        {"in the /new dialogue", "/new\r", true},
    };
    for (const hang_up_case& c : cases) {
        SCOPED_TRACE(c.when);
        auto terminal = c.past_splash ? start_talking() : start();
        // start_talking has already waited for the prompt; a case that stays on the splash has to
        // wait for it here, so the hang-up does not come before the program is up.
        if (!c.past_splash) {
            ASSERT_TRUE(terminal_wait_for_text(*terminal, "Press any key..."));
        }
        terminal_send(*terminal, c.typed_before);
        terminal_wait_until(
            *terminal, [] { return false; }, 100ms);
        terminal_hang_up(*terminal);
        // The same status that quit expects: losing the terminal's input is an ordinary end, not
        // an error.
        EXPECT_EQ(terminal_wait_exit(*terminal), 0);
        EXPECT_EQ(read_file(directory / "quazzle.dat"),
                  "Hello there!|hi hello\nFine, thanks.|how are you\n");
    }
}

TEST_F(Fullscreen, DatafileThatCannotBeOpenedIsReportedOnTheRestoredTerminal) {
    struct unusable {
        const char* name;
        void (*make)(const fs::path& file);
    };
    // A lambda without captures converts to the plain function pointer in the struct. The link's
    // target is relative and so is looked up beside the link, where no directory "missing" exists.
    const unusable cases[] = {
        {"a directory", [](const fs::path& file) { fs::create_directory(file); }},
        {"a link into a missing directory",
         [](const fs::path& file) { fs::create_symlink("missing/quazzle.dat", file); }},
    };
    for (const unusable& c : cases) {
        SCOPED_TRACE(c.name);
        // Works for whatever the name holds at this point: the file from SetUp in the first case,
        // the directory made by that case in the second.
        fs::remove_all(directory / "quazzle.dat");
        c.make(directory / "quazzle.dat");
        auto terminal = start();
        ASSERT_TRUE(terminal_wait_for_text(*terminal, "Press any key..."));
        terminal_send(*terminal, "x");
        EXPECT_EQ(terminal_wait_exit(*terminal), 1);
        EXPECT_TRUE(terminal_wait_for_text(*terminal, on_screen(START_REFUSED), 0ms))
            << dump(*terminal);
        // The splash was drawn on the program's own screen, so its text must be gone once the
        // terminal is restored, while the refusal stays readable.
        EXPECT_FALSE(terminal_wait_for_text(*terminal, "Press any key...", 0ms)) << dump(*terminal);
        EXPECT_TRUE(terminal_in_normal_modes(*terminal));
    }
}

TEST_F(Fullscreen, TerminalSmallerThan80By25IsRefused) {
    struct size {
        int columns, rows;
    };
    // One size is too small both ways, one lacks a single column and one a single row, so each
    // limit is tested on its own.
    for (const size s : {size{60, 20}, size{79, 25}, size{80, 24}}) {
        SCOPED_TRACE(std::to_string(s.columns) + "x" + std::to_string(s.rows));
        // Nothing is typed here: the refusal must come without waiting for the splash's key.
        auto terminal = start(s.columns, s.rows);
        EXPECT_EQ(terminal_wait_exit(*terminal), 1);
        EXPECT_TRUE(terminal_wait_for_text(
            *terminal, "Quazzle needs a terminal of at least 80 columns and 25 rows.", 0ms))
            << dump(*terminal);
        EXPECT_TRUE(terminal_in_normal_modes(*terminal));
    }
}

TEST_F(Fullscreen, LargerTerminalKeepsTheLayoutInTheTopLeftCorner) {
    auto terminal = start(100, 30);
    ASSERT_TRUE(terminal_wait_for_text(*terminal, "Press any key..."));
    terminal_send(*terminal, "x");
    ASSERT_TRUE(wait_for_prompt(*terminal)) << dump(*terminal);
    // The exchange uses the same rows as on 80x25; the extra rows do not move the layout down.
    exchange(*terminal, "hi", {{21, ">hi"}, {22, "Hello there!"}});
    EXPECT_FALSE(terminal_cell_at(*terminal, 81, 23).blink);
    quit(*terminal);
}

}  // namespace
