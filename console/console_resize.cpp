// Changes of the terminal's size, and repainting the whole screen from the screen model.
//
// Left to itself, curses resizes its windows when the terminal changes size, and a terminal
// smaller than the screen would cut cells off the model for good. So the console catches
// the change itself (curses leaves the signal alone when a handler is already installed)
// and tells curses of a new size only when the whole screen fits into it. While the
// terminal is too small, a short notice is written straight to the terminal and keys are
// not taken; once it is large enough again, everything is painted anew from the model.
#include <signal.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console.h"
#include "console_model.h"

int console_too_small = 0;

namespace {

volatile sig_atomic_t size_changed = 0;

void note_size_change(int) {
    size_changed = 1;
}

struct terminal_size {
    int width;
    int height;
};

terminal_size current_size() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
        return {COLS, LINES};
    }
    return {size.ws_col, size.ws_row};
}

std::string* terminal_output = nullptr;

int collect_output(int c) {
    terminal_output->push_back(static_cast<char>(c));
    return c;
}

std::string size_text(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// The longest notice that fits on one row of the terminal; each names the size needed,
// and all but the shortest the size found.
std::string too_small_notice(terminal_size size) {
    const std::string needed = size_text(CONSOLE_COLUMNS, CONSOLE_MINIMUM_ROWS);
    const std::string found = size_text(size.width, size.height);
    const std::string notices[] = {
        "The screen needs at least " + needed + "; this terminal is " + found + ".",
        "Needs " + needed + "; this is " + found,
        "Needs " + needed,
    };
    for (const std::string& notice : notices) {
        if (static_cast<int>(notice.size()) < size.width) return notice;
    }
    return needed;
}

// Written past curses, whose idea of the terminal's size is the old one; the repaint that
// follows the next size change clears it away.
void show_too_small_notice(terminal_size size) {
    std::string output;
    terminal_output = &output;
    if (clear_screen != nullptr) tputs(clear_screen, size.height, collect_output);
    terminal_output = nullptr;
    output += too_small_notice(size).substr(0, static_cast<std::size_t>(size.width));
    for (std::size_t done = 0; done < output.size();) {
        const ssize_t written = write(STDOUT_FILENO, output.data() + done, output.size() - done);
        if (written <= 0) break;
        done += static_cast<std::size_t>(written);
    }
}

// Curses resizes every window that reaches the edges of the old screen, the current
// window among them; the current window is made anew instead, with its old rectangle,
// cursor and attributes, cut to the new screen where the screen lost its last row.
void give_curses_the_size(terminal_size size) {
    int top = 0, left = 0, window_height = 0, window_width = 0, row = 0, column = 0;
    getparyx(console_window, top, left);
    getmaxyx(console_window, window_height, window_width);
    getyx(console_window, row, column);
    attr_t attributes = 0;
    short pair = 0;
    wattr_get(console_window, &attributes, &pair, nullptr);
    delwin(console_window);
    resizeterm(size.height, size.width);
    window_height = std::min(window_height, getmaxy(console_screen) - top);
    console_window = derwin(console_screen, window_height, window_width, top, left);
    console_prepare_window(console_window);
    wattr_set(console_window, attributes, pair, nullptr);
    wmove(console_window, std::min(row, window_height - 1), column);
}

}  // namespace

void console_catch_resizes() {
    struct sigaction action {};
    action.sa_handler = note_size_change;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // a waiting read is cut short, so the change is seen at once
    sigaction(SIGWINCH, &action, nullptr);
}

bool console_take_resize() {
    if (!size_changed) return false;
    size_changed = 0;
    const terminal_size size = current_size();
    if (size.width < CONSOLE_COLUMNS || size.height < CONSOLE_MINIMUM_ROWS) {
        console_too_small = 1;
        show_too_small_notice(size);
        return true;
    }
    console_too_small = 0;
    if (size.width != COLS || size.height != LINES) give_curses_the_size(size);
    console_repaint();
    return true;
}

int console_screen_rows() {
    console_ensure_started();
    return std::min(getmaxy(console_screen), CONSOLE_ROWS);
}

void console_show_screen() {
    console_ensure_started();
    touchwin(console_screen);
    wnoutrefresh(console_screen);
    wnoutrefresh(console_window);
    doupdate();
}

void console_repaint() {
    console_ensure_started();
    if (console_too_small) return;  // the notice stays until the terminal is large enough
    clearok(curscr, TRUE);
    console_show_screen();
}

void console_read_screen_row(int row, cchar_t* cells, int count) {
    console_ensure_started();
    // Curses ends what it reads with an empty cell of its own.
    std::vector<cchar_t> read(static_cast<std::size_t>(count) + 1);
    mvwin_wchnstr(console_screen, row - 1, 0, read.data(), count);
    std::copy_n(read.begin(), count, cells);
}

void console_write_screen_row(int row, const cchar_t* cells, int count) {
    console_ensure_started();
    mvwadd_wchnstr(console_screen, row - 1, 0, cells, count);
}
