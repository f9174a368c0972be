// quazzle: the full-screen edition, a private chat on the text console.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "answering.h"
#include "banner.h"
#include "command_line.h"
#include "console.h"
#include "datafile.h"
#include "edition_io.h"
#include "empty_datafile_hint.h"
#include "fatal_signals.h"
#include "part_threads.h"
#include "screen_layout.h"
#include "screen_state.h"
#include "start_and_end.h"
#include "terminal_kind.h"
#include "version.h"

namespace {

// Curses draws on standard output; anywhere else the screen would be lost, so say where
// the conversation can be had instead.
void require_terminal_output() {
    if (isatty(STDOUT_FILENO)) return;
    std::fprintf(stderr, "Quazzle needs a terminal on standard output; try quazzle-portable.\n");
    std::exit(1);
}

// The layout needs 80 columns and rows 1-24.
void require_screen_size() {
    if (COLS >= SCREEN_COLUMNS && LINES >= INPUT_ROW) return;
    const int columns = COLS, rows = LINES;
    ui_end_screen();
    std::fprintf(stderr, "Quazzle needs at least %dx%d; this terminal is %dx%d.\n", SCREEN_COLUMNS,
                 INPUT_ROW, columns, rows);
    std::exit(1);
}

// On a terminal without colours the console's warning went to standard error, which the
// screen now covers; the splash shows it too, on the top row, until the key is pressed.
void show_colour_warning() {
    if (!console_without_colours) return;
    console_goto(1, 1);
    std::string warning = CONSOLE_COLOUR_WARNING;
    warning.pop_back();  // no line end: the row stays as it is below
    ui_write(warning);
}

// Waits for the key that ends the splash; each poll waits a little for a key, so the
// loop keeps no processor busy. The numbers drawn meanwhile are the random generator's
// only seeding: how long the splash was shown decides later tie-breaks.
void wait_for_splash_key(session& conversation) {
    while (!ui_key_waiting()) {
        std::rand();
        if (console_input_ended) shutdown(conversation);
    }
}

// Where on the conversation's last row the next exchange starts (see screen_state.h).
int exchange_start_column() {
    if (current_area() != screen_area::conversation) return 1;
    if (console_cursor_row() != CONVERSATION_ROWS) return 1;
    return console_cursor_column();
}

}  // namespace

int main(int argc, char** argv) {
    use_one_memory_arena();
    handle_command_line(argc, argv, {"quazzle", FULLSCREEN_VERSION, FULLSCREEN_USAGE});
    screen_state screen;
    use_screen_state(screen);
    // A terminal that hangs up ends the input, and the program then ends as /quit does.
    std::signal(SIGHUP, SIG_IGN);
    ignore_file_size_signal();
    require_terminal_output();
    require_cursor_addressing();
    console_start();
    restore_terminal_on_fatal_signals();
    require_screen_size();
    console_clear();
    show_colour_warning();
    use_area(screen_area::splash_box);
    show_splash(FULLSCREEN_VERSION);
    session conversation;  // no datafile yet: it is opened once the splash has had its key
    wait_for_splash_key(conversation);
    open_datafile_at_start(conversation, program_name, "quazzle.dat");
    ui_clear_screen();

    use_area(screen_area::conversation);
    if (empty_datafile_hint_due("quazzle.dat", show_banner())) ui_write(EMPTY_DATAFILE_HINT);
    screen.exchange_column = exchange_start_column();
    use_area(screen_area::whole_screen);
    console_goto(1, INPUT_ROW);

    std::string line;
    line.reserve(LINE_BUFFER_SIZE);
    for (;;) {
        use_area(screen_area::input_row);
        ui_write(">");
        if (!ui_read_line(line)) shutdown(conversation);  // input has ended: as /quit
        ui_write("\n\n\n");                               // the input row is left blank
        use_area(screen_area::conversation);
        console_goto(screen.exchange_column, CONVERSATION_ROWS);
        handle_line(conversation, line);
        screen.exchange_column = exchange_start_column();
    }
}
