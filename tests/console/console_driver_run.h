// Running the console test driver (console_driver.cpp) on a pseudo-terminal: each run has a
// directory of its own, where the driver leaves its report, and a terminal emulator that
// holds the screen it leaves. Shared by the console's screen tests.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "temporary_directory.h"
#include "terminal_screen.h"

using std::string;
using std::vector;

// One run of the driver in a directory of its own, where it leaves its report.
struct driver_run {
    temporary_directory directory;
    std::unique_ptr<terminal_screen> terminal;  // ends before its directory is removed
};

struct run_settings {
    bool utf8 = true;
    bool input_from_null = false;
    vector<string> environment;
};

inline std::unique_ptr<driver_run> start_driver(const vector<string>& operations,
                                                run_settings settings = {}) {
    auto run = std::make_unique<driver_run>();
    terminal_options options;
    options.argv = {CONSOLE_DRIVER};
    options.argv.insert(options.argv.end(), operations.begin(), operations.end());
    options.directory = run->directory.path;
    options.utf8 = settings.utf8;
    options.input_from_null = settings.input_from_null;
    options.environment = settings.environment;
    run->terminal = terminal_start(options);
    return run;
}

inline vector<string> report_of(const driver_run& run) {
    std::ifstream file(run.directory.file("report"));
    vector<string> lines;
    for (string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

inline bool wait_for_report(driver_run& run, const string& line) {
    return terminal_wait_until(*run.terminal, [&] {
        for (const string& said : report_of(run)) {
            if (said == line) return true;
        }
        return false;
    });
}

// Runs the operations to their end; the screen then shows what they left.
inline std::unique_ptr<driver_run> run_driver(const vector<string>& operations,
                                              run_settings settings = {}) {
    auto run = start_driver(operations, settings);
    EXPECT_EQ(terminal_wait_exit(*run->terminal), 0) << terminal_dump(*run->terminal);
    return run;
}

// Runs the operations, typing the keys once the driver says "ready".
inline std::unique_ptr<driver_run> run_typing(const vector<string>& operations, const string& keys,
                                              run_settings settings = {}) {
    auto run = start_driver(operations, settings);
    EXPECT_TRUE(wait_for_report(*run, "ready")) << terminal_dump(*run->terminal);
    terminal_send(*run->terminal, keys);
    EXPECT_EQ(terminal_wait_exit(*run->terminal), 0) << terminal_dump(*run->terminal);
    return run;
}

// The rows listed hold exactly these texts; every other row is blank.
inline void expect_screen(const terminal_screen& terminal, const std::map<int, string>& rows) {
    for (int row = 1; row <= 25; ++row) {
        auto listed = rows.find(row);
        const string expected = listed == rows.end() ? "" : listed->second;
        EXPECT_EQ(terminal_row(terminal, row), expected) << "row " << row << " of\n"
                                                         << terminal_dump(terminal);
    }
}

inline string repeated(char c, int count) {
    return string(static_cast<std::size_t>(count), c);
}
