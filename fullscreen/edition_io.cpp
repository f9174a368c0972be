// Edition I/O of the full-screen program: the text console's windows on the terminal.
#include "edition_io.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "commands.h"
#include "console.h"
#include "line_editor.h"
#include "part_threads.h"
#include "screen_layout.h"
#include "screen_state.h"
#include "shown_characters.h"

// The most characters a typed line may hold; with "\n" and the NUL it fills the line buffer.
static constexpr unsigned char TYPED_LINE_LIMIT = LINE_BUFFER_SIZE - 2;

static constexpr std::size_t CONSOLE_WRITE_LIMIT = CONSOLE_FORMATTED_SIZE - 1;

// Whether the console was ended: asked by the engine's exit paths, which carry no context.
static bool screen_ended = false;

// Set once by main before anything is drawn; see screen_state.h.
static screen_state* program_screen = nullptr;

void use_screen_state(screen_state& state) {
    program_screen = &state;
}

screen_state& current_screen_state() {
    return *program_screen;
}

// Console output takes at most CONSOLE_WRITE_LIMIT bytes at a time, so a long text goes in
// pieces (curses joins the bytes of a character cut between two pieces). "%s" would end a
// piece at a NUL byte; a NUL shows nothing, so it is left out. What the conversation
// window writes goes through the scrollback, which keeps the rows scrolled off its top.
void ui_write(std::string_view text) {
    scrollback& conversation = current_screen_state().conversation;
    scrollback_return(conversation);
    while (!text.empty()) {
        const std::size_t length = std::min(text.size(), CONSOLE_WRITE_LIMIT);
        std::string piece = console_readable_text(text.substr(0, length));
        std::erase(piece, '\0');
        if (current_area() == screen_area::conversation) {
            scrollback_write(conversation, piece);
            wrefresh(console_window);
        } else {
            console_write_formatted("%s", piece.c_str());
        }
        text.remove_prefix(length);
    }
}

namespace {

screen_state& state_of(void* context) {
    return *static_cast<screen_state*>(context);
}

bool recall(void* context, int step, std::string& line) {
    return history_recall(state_of(context).history, step, line);
}

void page(void* context, int step) {
    scrollback_page(state_of(context).conversation, step);
}

void show_newest(void* context) {
    scrollback_return(state_of(context).conversation);
}

void write_line(void*, std::string_view text) {
    ui_write(text);
}

std::vector<std::string> command_completions(void*, std::string_view start) {
    std::vector<std::string> names;
    for (const std::string_view name : command_names()) {
        if (name.starts_with(start)) names.emplace_back(name);
    }
    return names;
}

// In the conversation, as a command's output would stand; the line being typed stays.
void show_command_completions(void* context, const std::vector<std::string>& names) {
    screen_state& state = state_of(context);
    use_area(screen_area::conversation);
    console_goto(state.exchange_column, CONVERSATION_ROWS);
    std::string row = "\n>>";
    for (const std::string& name : names)
        row += " " + name;
    ui_write(row + "\n");
    state.exchange_column = 1;
    use_area(screen_area::input_row);
}

}  // namespace

bool ui_read_line(std::string& line) {
    screen_state& state = current_screen_state();
    line_editor_hooks hooks;
    hooks.context = &state;
    hooks.recall = recall;
    hooks.page = page;
    hooks.key_coming = show_newest;
    hooks.write = write_line;
    // Command names are completed at the prompt, not in the answers of a dialogue.
    if (current_area() == screen_area::input_row) {
        hooks.completions = command_completions;
        hooks.show_completions = show_command_completions;
    }
    history_start_line(state.history);
    give_back_free_memory();  // while the user types, what the last line freed goes back
    const bool ended_by_return = console_edit_line(line, TYPED_LINE_LIMIT, hooks);
    if (!ended_by_return) {
        line.clear();  // what was typed before the input ended is dropped
        return false;
    }
    history_add(state.history, line);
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

// Ctrl-L paints the screen anew, as it does at the input line, and Ctrl-Z suspends the
// program; neither is the key waited for.
bool ui_key_waiting() {
    constexpr int CTRL_L = 0x0C, CTRL_Z = 0x1A;
    const int key = console_poll_key();
    if (key == CTRL_L) {
        console_repaint();
        return false;
    }
    if (key == CTRL_Z && console_suspend()) return false;
    return key != 0;
}

void ui_end_screen() {
    if (screen_ended || !console_started) return;
    console_end();
    screen_ended = true;
}

void ui_close_screen() {
    // Also reached before the screen started: the tools of the command line answer lines
    // without one, and may run out of memory.
    if (screen_ended || !console_started) return;
    // Whatever the terminal shows after the program starts on a fresh bottom row.
    use_area(screen_area::whole_screen);
    console_goto(1, screen_last_row());
    ui_write("\n");
    ui_end_screen();
}

void ui_exit(int status) {
    ui_end_screen();
    std::exit(status);
}
