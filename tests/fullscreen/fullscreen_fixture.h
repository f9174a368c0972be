// The fixture of the full-screen program's own tests: a working directory with a datafile,
// the program started in it on the terminal emulator, and waits for what the screen shows.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "session_texts.h"
#include "temporary_directory.h"
#include "terminal_screen.h"

namespace fs = std::filesystem;

inline const std::string STATUS_BAR = "Quazzle v0.8l   *private*  #do-it-yourself";

// Rows expected on the screen, by row number.
using screen_rows = std::map<int, std::string>;

class Fullscreen : public testing::Test {
protected:
    temporary_directory temporary;
    fs::path directory = temporary.path;

    void SetUp() override {
        write_file("quazzle.dat", "Hello there!|hi hello\nFine, thanks.|how are you\n");
    }

    void write_file(const std::string& name, const std::string& text) {
        std::ofstream(directory / name, std::ios::binary) << text;
    }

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
        return terminal_wait_until(terminal, [&] {
            return terminal_row(terminal, 23) == STATUS_BAR && terminal_row(terminal, 24) == ">" &&
                   terminal_cursor(terminal) == terminal_position{2, 24};
        });
    }

    static bool wait_for_rows(terminal_screen& terminal, const screen_rows& rows) {
        return terminal_wait_until(terminal, [&] {
            for (const auto& [row, text] : rows) {
                if (terminal_row(terminal, row) != text) return false;
            }
            return true;
        });
    }

    // Types the line and Return, then waits for the rows it should leave and the prompt.
    static void exchange(terminal_screen& terminal, const std::string& line,
                         const screen_rows& rows) {
        terminal_send(terminal, line + "\r");
        EXPECT_TRUE(wait_for_rows(terminal, rows) && wait_for_prompt(terminal))
            << "after " << line << dump(terminal);
    }

    static void quit(terminal_screen& terminal) {
        terminal_send(terminal, "/quit\r");
        EXPECT_EQ(terminal_wait_exit(terminal), 0) << dump(terminal);
    }
};
