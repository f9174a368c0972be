// A session of the full-screen program on the terminal emulator, for the tests of the
// screen one lives in: a working directory with a datafile, the program started in it,
// and waits for what the screen shows.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "session_texts.h"
#include "temporary_directory.h"
#include "terminal_screen.h"

namespace session {

inline const std::string STATUS_BAR = "Quazzle v0.8l   *private*  #do-it-yourself";

// Keys as the terminal (xterm) sends them while the program has the keypad on.
inline const std::string LEFT = "\x1bOD", RIGHT = "\x1bOC", UP = "\x1bOA", DOWN = "\x1bOB",
                         HOME = "\x1bOH", END = "\x1bOF", DELETE = "\x1b[3~", PAGE_UP = "\x1b[5~",
                         PAGE_DOWN = "\x1b[6~", SHIFT_PAGE_UP = "\x1b[5;2~",
                         SHIFT_PAGE_DOWN = "\x1b[6;2~", BACKSPACE = "\x7f", CTRL_A = "\x01",
                         CTRL_E = "\x05", CTRL_K = "\x0b", CTRL_L = "\x0c", CTRL_U = "\x15",
                         CTRL_W = "\x17";

using screen_rows = std::map<int, std::string>;

inline std::string dump(const terminal_screen& terminal) {
    return "\n" + terminal_dump(terminal);
}

inline bool wait_for_rows(terminal_screen& terminal, const screen_rows& rows) {
    return terminal_wait_until(terminal, [&] {
        for (const auto& [row, text] : rows) {
            if (terminal_row(terminal, row) != text) return false;
        }
        return true;
    });
}

// The status bar drawn, and the input row showing `input` with the cursor at its end.
inline bool wait_for_input(terminal_screen& terminal, const std::string& input = ">") {
    return terminal_wait_until(terminal, [&] {
        return terminal_row(terminal, 23) == STATUS_BAR && terminal_row(terminal, 24) == input &&
               terminal_cursor(terminal).row == 24;
    });
}

// The cursor at `position`: waited for, since the cells and the cursor come in one piece
// of output that may be read in two.
inline bool wait_for_cursor(terminal_screen& terminal, terminal_position position) {
    return terminal_wait_until(terminal, [&] { return terminal_cursor(terminal) == position; });
}

// The processor time the program has used, in seconds.
inline double processor_seconds(const terminal_screen& terminal) {
    std::ifstream stat("/proc/" + std::to_string(terminal.child) + "/stat");
    std::string field;
    for (int i = 1; i <= 13; ++i)
        stat >> field;  // up to the program's name and state
    long user = 0, system = 0;
    stat >> user >> system;
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A working directory of its own, with a datafile of two answers.
class Session : public testing::Test {
protected:
    temporary_directory directory;

    void SetUp() override {
        write("quazzle.dat", "Hello there!|hi hello\nFine, thanks.|how are you\n");
    }

    void write(const std::string& name, const std::string& text) {
        write_file(directory.file(name), text);
    }

    std::string datafile() const { return read_file(directory.file("quazzle.dat")); }

    std::unique_ptr<terminal_screen> start(terminal_options options = {}) {
        options.argv = {QUAZZLE_PROGRAM};
        options.directory = directory.path.string();
        return terminal_start(options);
    }

    // Started and past the splash, waiting for a line.
    std::unique_ptr<terminal_screen> start_talking(terminal_options options = {}) {
        auto terminal = start(options);
        EXPECT_TRUE(terminal_wait_for_text(*terminal, "Press any key...")) << dump(*terminal);
        terminal_send(*terminal, "x");
        EXPECT_TRUE(wait_for_input(*terminal)) << dump(*terminal);
        return terminal;
    }

    static void exchange(terminal_screen& terminal, const std::string& keys,
                         const screen_rows& rows) {
        terminal_send(terminal, keys + "\r");
        EXPECT_TRUE(wait_for_rows(terminal, rows) && wait_for_input(terminal))
            << "after " << testing::PrintToString(keys) << dump(terminal);
    }

    static void quit(terminal_screen& terminal) {
        terminal_send(terminal, "/quit\r");
        EXPECT_EQ(terminal_wait_exit(terminal), 0) << dump(terminal);
    }
};

}  // namespace session
