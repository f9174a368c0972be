// The full-screen program under hostile conditions on a real pseudo-terminal read through a
// terminal emulator: starting it (under the memory checker's wrapper, if any, and as an
// unprivileged user where file permissions must hold), typing steps and waiting for what
// they show. Shared by hostile_fullscreen_test.cpp (hostile files and typing),
// fatal_signal_test.cpp and refused_start_test.cpp.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hostile_files.h"
#include "program_run.h"
#include "session_texts.h"
#include "temporary_directory.h"
#include "terminal_screen.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline const std::string PROGRAM = QUAZZLE_PROGRAM;

// The program under the wrapper that the program runner uses (Valgrind), if any.
inline std::vector<std::string> command() {
    std::vector<std::string> words = program_wrapper();
    words.push_back(PROGRAM);
    return words;
}

// A wrapper such as Valgrind makes the program slower.
inline std::chrono::milliseconds patience() {
    return program_wrapper().empty() ? 10000ms : 120000ms;
}

// One step of a session: keys typed and what the screen then shows.
struct step {
    std::string keys;          // typed, Return included
    std::string shown;         // a text that is then on the screen; empty: only the prompt is back
    bool prompt_after = true;  // false inside a teaching dialogue
    void (*outside)(const fs::path& directory) = nullptr;  // done to the files before typing
};

// The prompt alone on the input row, the cursor after it.
inline bool prompt_is_back(terminal_screen& terminal) {
    return terminal_wait_until(
        terminal,
        [&] {
            return terminal_row(terminal, 24) == ">" &&
                   terminal_cursor(terminal) == terminal_position{2, 24};
        },
        patience());
}

inline std::string dump(const terminal_screen& terminal) {
    std::string text = "\n";
    text += terminal_dump(terminal);
    return text;
}

inline void take_step(terminal_screen& terminal, const step& s, const fs::path& directory) {
    if (s.outside) s.outside(directory);
    terminal_send(terminal, s.keys);
    if (!s.shown.empty()) {
        EXPECT_TRUE(terminal_wait_for_text(terminal, s.shown, patience()))
            << "after " << testing::PrintToString(s.keys) << ": no " << s.shown << dump(terminal);
    }
    if (s.prompt_after) {
        EXPECT_TRUE(prompt_is_back(terminal))
            << "after " << testing::PrintToString(s.keys) << dump(terminal);
    }
}

// Starts the program and ends its splash with a key; null (the test failed) when the
// splash or the first prompt does not come.
inline std::unique_ptr<terminal_screen> start_past_the_splash(const terminal_options& options) {
    auto terminal = terminal_start(options);
    if (!terminal_wait_for_text(*terminal, "Press any key...", patience())) {
        ADD_FAILURE() << "no splash" << dump(*terminal);
        return nullptr;
    }
    terminal_send(*terminal, "x");
    if (!prompt_is_back(*terminal)) {
        ADD_FAILURE() << "no prompt after the splash" << dump(*terminal);
        return nullptr;
    }
    return terminal;
}

// Makes `options` run the program as UNPRIVILEGED when the tests run as root, so that file
// permissions hold: the program is copied where that user can reach it, and the working
// directory opened to it. False when no child can become that user here.
inline bool run_unprivileged(terminal_options& options,
                             const temporary_directory& program_directory,
                             const fs::path& working_directory) {
    if (geteuid() != 0) return true;
    if (!can_become_unprivileged()) return false;
    const std::string copy = program_copy_for(PROGRAM, program_directory.path);
    fs::permissions(working_directory, fs::perms::others_all, fs::perm_options::add);
    for (std::string& word : options.argv) {
        if (word == PROGRAM) word = copy;
    }
    options.user = UNPRIVILEGED;
    return true;
}
