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
#include "fatal_signals.h"
#include "part_threads.h"
#include "screen_layout.h"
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

// The layout needs the whole 80 x 25 screen.
void require_screen_size() {
    if (COLS >= SCREEN_COLUMNS && LINES >= SCREEN_ROWS) return;
    ui_end_screen();
    std::printf("Quazzle needs a terminal of at least 80 columns and 25 rows.\n");
    std::exit(1);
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

// Where on the conversation's last row the next exchange starts: after the text the engine
// left there, so that an answer, which ends without a line end, stays on its row when
// the exchange's line end scrolls it up.
int exchange_start_column() {
    if (current_area() != screen_area::conversation) return 1;
    if (console_cursor_row() != CONVERSATION_ROWS) return 1;
    return console_cursor_column();
}

}  // namespace

int main(int argc, char** argv) {
    use_one_memory_arena();
    handle_command_line(argc, argv, {"quazzle", FULLSCREEN_VERSION, FULLSCREEN_USAGE});
    // A terminal that hangs up ends the input, and the program then ends as /quit does.
    std::signal(SIGHUP, SIG_IGN);
    ignore_file_size_signal();
    require_terminal_output();
    require_cursor_addressing();
    console_start();
    restore_terminal_on_fatal_signals();
    require_screen_size();
    console_clear();
    use_area(screen_area::splash_box);
    show_splash(FULLSCREEN_VERSION);
    session conversation;  // no datafile yet: it is opened once the splash has had its key
    wait_for_splash_key(conversation);
    open_datafile_at_start(conversation, program_name, "quazzle.dat");
    ui_clear_screen();

    use_area(screen_area::conversation);
    show_banner();
    int start_column = exchange_start_column();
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
        console_goto(start_column, CONVERSATION_ROWS);
        handle_line(conversation, line);
        start_column = exchange_start_column();
    }
}
