// Edition I/O of the full-screen program: the text console's windows on the terminal.
#include "edition_io.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console.h"
#include "input_history.h"
#include "line_editor.h"
#include "screen_layout.h"
#include "scrollback.h"
#include "shown_characters.h"

// The most characters a typed line may hold; with "\n" and the NUL it fills the line buffer.
static constexpr unsigned char TYPED_LINE_LIMIT = LINE_BUFFER_SIZE - 2;

static constexpr std::size_t CONSOLE_WRITE_LIMIT = CONSOLE_FORMATTED_SIZE - 1;

static bool screen_ended = false;

// Console output takes at most CONSOLE_WRITE_LIMIT bytes at a time, so a long text goes in
// pieces (curses joins the bytes of a character cut between two pieces). "%s" would end a
// piece at a NUL byte; a NUL shows nothing, so it is left out. What the conversation
// window writes goes through the scrollback, which keeps the rows scrolled off its top.
void ui_write(std::string_view text) {
    scrollback_return();
    while (!text.empty()) {
        const std::size_t length = std::min(text.size(), CONSOLE_WRITE_LIMIT);
        std::string piece = console_readable_text(text.substr(0, length));
        std::erase(piece, '\0');
        if (current_area() == screen_area::conversation) {
            scrollback_write(piece);
            wrefresh(console_window);
        } else {
            console_write_formatted("%s", piece.c_str());
        }
        text.remove_prefix(length);
    }
}

bool ui_read_line(std::string& line) {
    line_editor_hooks hooks;
    hooks.recall = history_recall;
    hooks.page = scrollback_page;
    hooks.key_coming = scrollback_return;
    hooks.write = ui_write;
    history_start_line();
    const bool ended_by_return = console_edit_line(line, TYPED_LINE_LIMIT, hooks);
    if (!ended_by_return) {
        line.clear();  // what was typed before the input ended is dropped
        return false;
    }
    history_add(line);
    line += '\n';
    return true;
}

// The console refuses characters past the limit as they are typed: a line is read whole.
std::optional<char> ui_line_continues() {
    return std::nullopt;
}

// In a multibyte locale the line's length is counted in characters, as the screen shows it.
void ui_begin_exchange(std::string_view line) {
    ui_write("\n");
    if (console_character_count(line) > SCREEN_COLUMNS) ui_write("\n");
}

bool ui_echo_wanted() {
    return true;
}

// Ctrl-L paints the screen anew, as it does at the input line, and is no key.
bool ui_key_waiting() {
    constexpr int CTRL_L = 0x0C;
    const int key = console_poll_key();
    if (key == CTRL_L) {
        console_repaint();
        return false;
    }
    return key != 0;
}

void ui_end_screen() {
    if (screen_ended || !console_started) return;
    console_end();
    screen_ended = true;
}

void ui_close_screen() {
    if (screen_ended) return;
    // Whatever the terminal shows after the program starts on a fresh bottom row.
    use_area(screen_area::whole_screen);
    console_goto(1, SCREEN_ROWS);
    ui_write("\n");
    ui_end_screen();
}

void ui_exit(int status) {
    ui_end_screen();
    std::exit(status);
}
