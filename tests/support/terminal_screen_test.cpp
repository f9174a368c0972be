// The harness itself: what a program writes reaches the cells, and a program that does not
// end in time is stopped.
#include "terminal_screen.h"

#include <gtest/gtest.h>

namespace {

// Each test hands a short script to /bin/sh on a default 80 by 25 UTF-8 terminal, then checks the
// emulated screen or the exit result. The waits feed output into the screen, so cells are read
// only after one.
std::unique_ptr<terminal_screen> run_shell(const std::string& script) {
    terminal_options options;
    options.argv = {"/bin/sh", "-c", script};
    return terminal_start(options);
}

TEST(TerminalScreen, ShowsTextColoursAndTheCursor) {
    // The doubled backslashes leave the escapes to the shell's printf: 5;31;44 makes X blinking
    // red on blue, 0 resets, 7 reverses R in default colours.
    auto terminal =
        run_shell("printf 'plain\\n\\033[5;31;44mX\\033[0m\\033[7mR\\033[0m h\\303\\251'");
    ASSERT_EQ(terminal_wait_exit(*terminal), 0);
    EXPECT_EQ(terminal_row(*terminal, 1), "plain");
    EXPECT_EQ(terminal_row(*terminal, 2), "XR hé");
    const terminal_cell coloured = terminal_cell_at(*terminal, 1, 2);
    EXPECT_EQ(coloured.foreground, 1);
    EXPECT_EQ(coloured.background, 4);
    EXPECT_TRUE(coloured.blink);
    EXPECT_FALSE(coloured.reverse);
    const terminal_cell reversed = terminal_cell_at(*terminal, 2, 2);
    EXPECT_TRUE(reversed.reverse);
    EXPECT_EQ(reversed.foreground, -1);
    EXPECT_EQ(terminal_cell_at(*terminal, 5, 2).text, "é");
    // The two bytes of é fill one cell, column 5, so the cursor rests in column 6.
    EXPECT_EQ(terminal_cursor(*terminal), (terminal_position{6, 2}));
}

TEST(TerminalScreen, TypedKeysReachTheProgram) {
    auto terminal = run_shell("read line; echo \"got $line\"");
    // The terminal turns Return into the line end that read waits for.
    terminal_send(*terminal, "typed\r");
    EXPECT_TRUE(terminal_wait_for_text(*terminal, "got typed"));
    EXPECT_EQ(terminal_wait_exit(*terminal), 0);
}

TEST(TerminalScreen, GivesTheExitStatusOrTheSignal) {
    EXPECT_EQ(terminal_wait_exit(*run_shell("exit 3")), 3);
    EXPECT_EQ(terminal_wait_exit(*run_shell("kill -TERM $$")), 128 + 15);
}

TEST(TerminalScreen, StopsAProgramThatDoesNotEnd) {
    auto terminal = run_shell("echo waiting; sleep 60");
    EXPECT_TRUE(terminal_wait_for_text(*terminal, "waiting"));
    // sleep prints nothing, so this wait runs its full 100 ms.
    EXPECT_FALSE(terminal_wait_for_text(*terminal, "never", std::chrono::milliseconds(100)));
    EXPECT_EQ(terminal_wait_exit(*terminal, std::chrono::milliseconds(200)), -1);
    EXPECT_TRUE(terminal->exited);
}

}  // namespace
