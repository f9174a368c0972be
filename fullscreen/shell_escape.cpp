// /system: an interactive shell on the terminal, then the screen drawn anew.
#include <cstdio>

#include "console.h"
#include "edition_io.h"
#include "screen_layout.h"
#include "screen_state.h"
#include "shell_job.h"

static constexpr const char* SHELL = "/bin/sh";

bool ui_has_shell_escape() {
    return true;
}

void ui_shell_escape() {
    // The conversation stays within reach of PgUp after the screen is cleared.
    scrollback_keep_conversation(current_screen_state().conversation);
    use_area(screen_area::whole_screen);
    console_goto(1, screen_last_row());
    ui_write("\n");
    // The shell needs the terminal in its normal modes (echo, line editing, Return), so
    // curses lets go of it until the shell ends; the next refresh takes it back.
    def_prog_mode();
    console_end();
    std::printf(">> Type exit to return...\n");
    std::fflush(stdout);
    const int status = run_shell_job(SHELL);
    // A shell that was killed, or left a stopped job behind, has not handed the terminal
    // back; without it every read would fail.
    console_take_terminal_back();
    reset_prog_mode();
    draw_blank_screen();
    if (status != 0) {
        ui_write(">> Errorcode!=0. ");
        ui_write(SHELL);
        ui_write("  not in path ? \n");
    }
}
