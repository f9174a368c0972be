// Taking the terminal back for the program after a program it ran kept it: a shell killed
// by a signal, or one that left a stopped job as the terminal's foreground, never hands the
// terminal back, and every later read would fail at once.
#include <signal.h>
#include <unistd.h>

#include "console.h"

bool console_owns_terminal() {
    if (!isatty(STDIN_FILENO)) return true;
    // Input from a terminal that is not the program's own has no foreground to take.
    const pid_t foreground = tcgetpgrp(STDIN_FILENO);
    return foreground < 0 || foreground == getpgrp();
}

void console_take_terminal_back() {
    if (console_owns_terminal()) return;
    // Setting the foreground from the background raises SIGTTOU, which would stop us.
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTTOU);
    sigprocmask(SIG_BLOCK, &blocked, &previous);
    tcsetpgrp(STDIN_FILENO, getpgrp());
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}
