// Stopping and going on: Ctrl-Z suspends the program as the terminal's suspend key would
// (the console runs curses raw, so the key raises no signal itself), and whenever the
// program goes on after a stop, from Ctrl-Z or from a stop signal sent by anyone, the
// terminal gets the console's modes back and the screen is painted anew.
#include <signal.h>

#include "console.h"
#include "console_model.h"

namespace {

// Set by the handler, read by the key reads: all a signal handler may safely do.
volatile sig_atomic_t continued = 0;

void note_continuation(int) {
    continued = 1;
}

}  // namespace

void console_catch_continuations() {
    struct sigaction action {};
    action.sa_handler = note_continuation;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // a waiting read is cut short, so the repaint comes at once
    sigaction(SIGCONT, &action, nullptr);
}

bool console_take_continuation() {
    if (!continued) return false;
    continued = 0;
    // Stopped again at the next read when the shell put the program in the background.
    if (!console_owns_terminal()) return true;
    reset_prog_mode();
    console_repaint();
    return true;
}

bool console_suspend() {
    console_ensure_started();
    struct sigaction stop {
    }, before{};
    sigaction(SIGTSTP, nullptr, &before);
    // Started with suspending ignored (by a shell without job control): nothing to do.
    if (before.sa_handler == SIG_IGN) return false;
    def_prog_mode();
    endwin();  // the terminal in its own modes, the cursor on its bottom row
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, nullptr);
    // The whole job stops, as it does for the terminal's suspend key; here until it goes on.
    kill(0, SIGTSTP);
    sigaction(SIGTSTP, &before, nullptr);
    continued = 0;
    console_repaint();  // curses takes the terminal's modes back at this first refresh
    return true;
}
