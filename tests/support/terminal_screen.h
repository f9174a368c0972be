// A real terminal for tests: runs a program on a pseudo-terminal and keeps its screen in a
// terminal emulator (libvterm), so that tests read what a user would see: the characters of
// each cell, their colours and attributes, and the cursor.
//
//     terminal_options options;
//     options.argv = {program_path, "argument"};
//     auto terminal = terminal_start(options);
//     ASSERT_TRUE(terminal_wait_for_text(*terminal, "Press any key"));
//     terminal_send(*terminal, "x");
//     EXPECT_EQ(terminal_row(*terminal, 24), ">");
//     EXPECT_EQ(terminal_wait_exit(*terminal), 0);
//
// Rows and columns are counted from 1, as on the console. Every wait has a timeout, so a
// program that stops answering fails the test instead of hanging it; a child still running
// when its terminal_screen is destroyed is killed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "child_launch.h"

struct VTerm;
struct VTermScreen;

// The child's set-up (child_launch.h: directory, user, environment, standard input from
// /dev/null...) and the terminal it gets.
struct terminal_options : child_setup {
    std::vector<std::string> argv;  // argv[0] is the program's path
    int columns = 80;
    int rows = 25;
    bool utf8 = true;  // LANG and LC_ALL C.UTF-8, otherwise C
};

// The running program and its emulated screen. TERM is xterm-256color, which has the
// colours, blink, bold and reverse video that the emulator shows in its cells.
struct terminal_screen {
    pid_t child = -1;
    int master = -1;  // our end of the pseudo-terminal; -1 once hung up
    VTerm* vterm = nullptr;
    VTermScreen* screen = nullptr;
    bool exited = false;
    bool cursor_visible = true;  // as the program last set it
    int bells = 0;               // bells the program rang so far
    int exit_status = -1;
    int exit_signal = 0;  // the signal that ended it, if one did

    terminal_screen() = default;
    terminal_screen(const terminal_screen&) = delete;
    terminal_screen& operator=(const terminal_screen&) = delete;
    ~terminal_screen();
};

// What one cell shows. Colours are palette indexes (0 black, 1 red, 2 green, 3 yellow,
// 4 blue, 5 magenta, 6 cyan, 7 white, ...), or -1 for the terminal's default colour.
struct terminal_cell {
    std::string text;  // the character as UTF-8; " " for a blank cell
    int foreground = -1;
    int background = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    bool underline = false;
};

struct terminal_position {
    int column;
    int row;
    bool operator==(const terminal_position&) const = default;
};

inline constexpr std::chrono::milliseconds TERMINAL_TIMEOUT{10000};

// Starts the program on a new pseudo-terminal of the given size. Fails the calling test
// (and returns a screen with no child) when the program cannot be started.
std::unique_ptr<terminal_screen> terminal_start(const terminal_options& options);

// Feeds the program's output into the screen until `done` holds or the timeout passes;
// returns whether it held.
bool terminal_wait_until(terminal_screen& terminal, const std::function<bool()>& done,
                         std::chrono::milliseconds timeout = TERMINAL_TIMEOUT);

// Waits until some row of the screen contains the text.
bool terminal_wait_for_text(terminal_screen& terminal, std::string_view text,
                            std::chrono::milliseconds timeout = TERMINAL_TIMEOUT);

// The text of one row as UTF-8, trailing blanks removed.
std::string terminal_row(const terminal_screen& terminal, int row);

// The whole screen, one row a line, for failure messages.
std::string terminal_dump(const terminal_screen& terminal);

terminal_cell terminal_cell_at(const terminal_screen& terminal, int column, int row);

terminal_position terminal_cursor(const terminal_screen& terminal);

// Types the bytes, as a user at the keyboard would ("\r" is Return, "\x03" Ctrl-C).
void terminal_send(terminal_screen& terminal, std::string_view keys);

// Changes the terminal's size, as a user dragging the window's edge: the emulator's screen
// takes the new size and the program gets the size-change signal.
void terminal_resize(terminal_screen& terminal, int columns, int rows);

// Writes the bytes straight to the program's terminal, as another program sharing it would.
void terminal_write_from_outside(terminal_screen& terminal, std::string_view bytes);

// Closes our end of the pseudo-terminal: the program's terminal hangs up.
void terminal_hang_up(terminal_screen& terminal);

// Whether the terminal's modes are those a program finds on a new pseudo-terminal, which
// curses takes away: echo, line editing, signal keys, Return read as a line end, output
// processing. So it is once a program has given the terminal back.
bool terminal_in_user_modes(const terminal_screen& terminal);

// Waits for the program to end, feeding all its output into the screen. Returns its exit
// status, 128 + the signal number when a signal ended it, or -1 when it was still running
// at the timeout (it is then killed).
int terminal_wait_exit(terminal_screen& terminal,
                       std::chrono::milliseconds timeout = TERMINAL_TIMEOUT);
