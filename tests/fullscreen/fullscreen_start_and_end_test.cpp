// How the full-screen program starts and ends, on a real pseudo-terminal: the splash and its
// key wait, /quit, the end of input, and the starts that are refused (a datafile that cannot
// be opened, a terminal too small), each a Fullscreen test of its own.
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

// ---- Splash ----

TEST_F(Fullscreen, SplashBoxShowsVersionNoticeAndKeyPrompt) {
    // The test ends the splash with "q" while the other tests use "x", so between them they show
    // that the key is free to choose.
    auto terminal = start();
    ASSERT_TRUE(terminal_wait_for_text(*terminal, "Press any key...")) << dump(*terminal);
    const std::string box(22, ' ');  // the box starts in column 23
    // Rows are compared whole, so a text with its 22 leading blanks also fixes the column it
    // starts in. The empty entries require blank rows next to the texts; rows that are not listed,
    // such as 9 or 14, are not checked.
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
    // Positions are given as column, then row: the cursor waits in the box's first column, on the
    // row below the key prompt.
    EXPECT_EQ(terminal_cursor(*terminal), (terminal_position{23, 18}));
    EXPECT_EQ(terminal_cell_at(*terminal, 23, 6).foreground, -1);
    terminal_send(*terminal, "q");
    EXPECT_TRUE(wait_for_prompt(*terminal)) << dump(*terminal);
    quit(*terminal);
}

TEST_F(Fullscreen, KeyThatEndsTheSplashIsNotPartOfTheFirstLine) {
    // Were the "x" kept as typed text, the echo on row 21 would read ">xhi".
    auto terminal = start_talking();  // ended the splash with "x"
    exchange(*terminal, "hi", {{21, ">hi"}, {22, "Hello there!"}});
    quit(*terminal);
}

// The wait polls without keeping a processor busy.
TEST_F(Fullscreen, SplashKeyWaitLeavesTheProcessorIdle) {
    auto terminal = start();
    ASSERT_TRUE(terminal_wait_for_text(*terminal, "Press any key..."));
    // Reads the processor time the program has used so far, in clock ticks. In Linux's /proc stat
    // line the 14th and 15th fields are user and system time, so the first 13 are read and
    // dropped.
    auto cpu_ticks = [&] {
        std::ifstream stat("/proc/" + std::to_string(terminal->child) + "/stat");
        std::string field;
        for (int i = 1; i <= 13; ++i)
            stat >> field;  // up to the program's name and state
        long user = 0, system = 0;
        stat >> user >> system;
        return user + system;
    };
    const long before = cpu_ticks();
    const auto began = std::chrono::steady_clock::now();
    // The condition never holds, so the call simply lets a second pass while the splash goes on
    // waiting for its key.
    terminal_wait_until(
        *terminal, [] { return false; }, 1000ms);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    // Dividing by the ticks per second turns the difference into seconds. At 100 ticks a second,
    // 25 ticks are 0.25 s, which is about the limit for a wait of one second.
    const double busy = static_cast<double>(cpu_ticks() - before) / sysconf(_SC_CLK_TCK);
    EXPECT_LT(busy, seconds / 4) << "the splash used " << busy << " s of processor in " << seconds;
    terminal_send(*terminal, "x");
    ASSERT_TRUE(wait_for_prompt(*terminal));
    quit(*terminal);
}

// The numbers drawn while the splash waits make tie-breaks differ from run to run.
TEST_F(Fullscreen, TieBreaksDependOnHowLongTheSplashWaited) {
    std::string entries;
    // Ten answers, "Tie A" to "Tie J", share one keyword, so a line "tie" fits them all equally
    // and the choice between them falls to the drawn numbers.
    for (char answer = 'A'; answer <= 'J'; ++answer)
        entries += std::string("Tie ") + answer + "|tie\n";
    write_file("quazzle.dat", entries);
    // Runs the program once with the given wait on the splash and returns its six answers joined.
    // The checks inside are EXPECT because ASSERT returns without a value, which a function
    // returning a string cannot do.
    auto answers_after_waiting = [&](std::chrono::milliseconds wait) {
        auto terminal = start();
        EXPECT_TRUE(terminal_wait_for_text(*terminal, "Press any key..."));
        terminal_wait_until(
            *terminal, [] { return false; }, wait);
        terminal_send(*terminal, "x");
        EXPECT_TRUE(wait_for_prompt(*terminal));
        terminal_send(*terminal, "tie\rtie\rtie\rtie\rtie\rtie\r");
        // Each exchange keeps two rows: the echo and the answer.
        EXPECT_TRUE(terminal_wait_until(*terminal, [&] {
            // Six exchanges of two rows end on row 22, so the first echo stands on row 22 - 12 + 1
            // = 11. Waiting for it there makes sure that all six lines have been answered before
            // the rows are read.
            return terminal_row(*terminal, 11) == ">tie" &&
                   terminal_row(*terminal, 22).starts_with("Tie ") &&
                   terminal_row(*terminal, 24) == ">";
        })) << dump(*terminal);
        std::string answers;
        // The answers stand on the even rows 12 to 22; the odd rows between them hold the echoes.
        for (int row = 12; row <= 22; row += 2)
            answers += terminal_row(*terminal, row);
        quit(*terminal);
        return answers;
    };
    // Each call quits its own program before it returns, so the order in which the two arguments
    // are evaluated does not matter.
    EXPECT_NE(answers_after_waiting(100ms), answers_after_waiting(700ms));
}

// ---- Ending ----

// What the terminal's line discipline is set to: echo and line editing again once the
// program has given the terminal back.
bool terminal_in_normal_modes(const terminal_screen& terminal) {
    termios modes{};
    // Settings that cannot be read count as not normal, so the caller's check fails instead of
    // passing on zeroed modes.
    if (tcgetattr(terminal.master, &modes) != 0) return false;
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
    // The file must still be what SetUp wrote, byte for byte: opening and closing it adds nothing.
    EXPECT_EQ(read_file(directory / "quazzle.dat"),
              "Hello there!|hi hello\nFine, thanks.|how are you\n");
}

TEST_F(Fullscreen, EndOfTerminalInputEndsTheProgramAsQuitDoes) {
    struct hang_up_case {
        const char* when;
        std::string typed_before;  // after the splash; empty: hang up on the splash
        // Needed beside the typed text, because the first two cases both type nothing and differ
        // only in whether the splash has been ended.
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
        if (!c.past_splash) {
            ASSERT_TRUE(terminal_wait_for_text(*terminal, "Press any key..."));
        }
        terminal_send(*terminal, c.typed_before);
        // Leaves the program 100 ms to take in what was typed, so that the hang-up meets it in the
        // state the case names.
        terminal_wait_until(
            *terminal, [] { return false; }, 100ms);
        terminal_hang_up(*terminal);
        EXPECT_EQ(terminal_wait_exit(*terminal), 0);
        // Neither the half-typed line nor the dialogue that was begun may leave a trace in the
        // datafile.
        EXPECT_EQ(read_file(directory / "quazzle.dat"),
                  "Hello there!|hi hello\nFine, thanks.|how are you\n");
    }
}

TEST_F(Fullscreen, DatafileThatCannotBeOpenedIsReportedOnTheRestoredTerminal) {
    struct unusable {
        const char* name;
        void (*make)(const fs::path& file);
    };
    // Neither file can be opened for writing, whatever the user's rights: one is a directory, and
    // the other is a link whose relative target lies in a directory that does not exist. Removing
    // permissions would not stop a test run as root.
    const unusable cases[] = {
        {"a directory", [](const fs::path& file) { fs::create_directory(file); }},
        {"a link into a missing directory",
         [](const fs::path& file) { fs::create_symlink("missing/quazzle.dat", file); }},
    };
    for (const unusable& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears away the file from SetUp or what the case before made, since neither a directory
        // nor a link can be created over an existing name. A link is removed itself, not followed.
        fs::remove_all(directory / "quazzle.dat");
        c.make(directory / "quazzle.dat");
        auto terminal = start();
        ASSERT_TRUE(terminal_wait_for_text(*terminal, "Press any key..."));
        terminal_send(*terminal, "x");
        EXPECT_EQ(terminal_wait_exit(*terminal), 1);
        // The program has already ended, so one look without waiting is enough.
        EXPECT_TRUE(terminal_wait_for_text(*terminal, on_screen(START_REFUSED), 0ms))
            << dump(*terminal);
        EXPECT_FALSE(terminal_wait_for_text(*terminal, "Press any key...", 0ms)) << dump(*terminal);
        EXPECT_TRUE(terminal_in_normal_modes(*terminal));
    }
}

// The refusal names the size needed and the size found, on standard error only.
TEST_F(Fullscreen, TerminalSmallerThan80By24IsRefusedOnStandardError) {
    struct size {
        int columns, rows;
    };
    // The first size is too small both ways; the others miss the minimum by a single column and a
    // single row, which pins the limit on each side.
    for (const size s : {size{60, 20}, size{79, 25}, size{80, 23}}) {
        const std::string found = std::to_string(s.columns) + "x" + std::to_string(s.rows);
        SCOPED_TRACE(found);
        terminal_options options;
        // The shell takes the argument after the command string as $0, so the program's path needs
        // no quoting of its own. With exec the program replaces the shell, and the exit status
        // waited for is its own. Only standard error goes to the file.
        options.argv = {"/bin/sh", "-c", "exec \"$0\" 2>errors", QUAZZLE_PROGRAM};
        options.directory = directory;
        options.columns = s.columns;
        options.rows = s.rows;
        auto terminal = terminal_start(options);
        EXPECT_EQ(terminal_wait_exit(*terminal), 1);
        EXPECT_EQ(read_file(directory / "errors"),
                  "Quazzle needs at least 80x24; this terminal is " + found + ".\n");
        EXPECT_FALSE(terminal_wait_for_text(*terminal, "Quazzle needs", 0ms)) << dump(*terminal);
        EXPECT_TRUE(terminal_in_normal_modes(*terminal));
    }
}

TEST_F(Fullscreen, LargerTerminalKeepsTheLayoutInTheTopLeftCorner) {
    auto terminal = start(100, 30);
    ASSERT_TRUE(terminal_wait_for_text(*terminal, "Press any key..."));
    terminal_send(*terminal, "x");
    ASSERT_TRUE(wait_for_prompt(*terminal)) << dump(*terminal);
    exchange(*terminal, "hi", {{21, ">hi"}, {22, "Hello there!"}});
    // Column 81 is the first one outside the 80-column layout, so the blinking status bar must not
    // reach it.
    EXPECT_FALSE(terminal_cell_at(*terminal, 81, 23).blink);
    quit(*terminal);
}

}  // namespace
