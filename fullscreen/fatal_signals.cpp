#include "fatal_signals.h"

#include <curses.h>
#include <signal.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace {

// Every signal whose default action ends the process, but SIGHUP, which the program ignores
// (a hang-up ends the input instead), and SIGXFSZ, which the engine catches so that an
// append past the file-size limit only fails. SIGKILL cannot be caught.
constexpr int FATAL_SIGNALS[] = {
    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2,
    SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGPOLL, SIGSYS,  SIGSTKFLT, SIGPWR,
};

// Everything the handler needs, made beforehand: it may do only async-signal-safe work.
termios user_modes;  // the terminal's modes before the console took it over
bool have_user_modes = false;
char reset_sequences[512];  // what ends the console's rendition and screen
std::size_t reset_length = 0;
volatile sig_atomic_t shell_group = 0;  // a shell's process group the handler ends, or 0

int put_reset_byte(int byte) {
    if (reset_length < sizeof reset_sequences) {
        reset_sequences[reset_length++] = static_cast<char>(byte);
    }
    return byte;
}

// Appends a terminal capability, padding worked out, when the terminal has it.
void add_capability(const char* name) {
    const char* sequence = tigetstr(name);
    if (sequence == nullptr || sequence == reinterpret_cast<const char*>(-1)) return;
    tputs(sequence, 1, put_reset_byte);
}

// What curses writes when it ends: normal rendition, the cursor to the bottom left and
// visible, the keypad out of application mode, and the terminal's own screen back.
void prepare_reset_sequences() {
    add_capability("sgr0");
    const char* move = tigetstr("cup");
    if (move != nullptr && move != reinterpret_cast<const char*>(-1)) {
        tputs(tiparm(move, LINES - 1, 0), 1, put_reset_byte);
    }
    add_capability("cnorm");
    add_capability("rmkx");
    add_capability("rmcup");
}

// Curses keeps the modes the terminal had when it started as its shell modes; they are
// read by switching to them for a moment.
void save_user_modes() {
    reset_shell_mode();
    have_user_modes = tcgetattr(STDOUT_FILENO, &user_modes) == 0;
    reset_prog_mode();
}

// The shell's group is sent a hang-up, and a continue so that a stopped shell sees it; the
// terminal's foreground goes back to the program's group, which whoever started the program
// expects to get back (SIGTTOU is blocked while the handler runs, so this cannot stop it).
void end_shell_group() {
    const pid_t group = shell_group;
    if (group <= 0) return;
    kill(-group, SIGHUP);
    kill(-group, SIGCONT);
    if (isatty(STDIN_FILENO)) tcsetpgrp(STDIN_FILENO, getpgrp());
}

void on_fatal_signal(int number) {
    const int saved_errno = errno;
    end_shell_group();
    if (reset_length > 0) {
        [[maybe_unused]] const ssize_t written =
            write(STDOUT_FILENO, reset_sequences, reset_length);
    }
    if (have_user_modes) tcsetattr(STDOUT_FILENO, TCSANOW, &user_modes);
    // The handler was reset to the default action on entry; unblocking the signal and
    // raising it again ends the program by it.
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, number);
    raise(number);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    errno = saved_errno;
}

}  // namespace

void end_group_on_fatal_signal(pid_t group) {
    shell_group = group;
}

void restore_terminal_on_fatal_signals() {
    save_user_modes();
    prepare_reset_sequences();
    struct sigaction action {};
    action.sa_handler = on_fatal_signal;
    sigfillset(&action.sa_mask);  // no other signal runs the handler a second time meanwhile
    action.sa_flags = SA_RESETHAND;
    for (const int number : FATAL_SIGNALS) {
        struct sigaction before {};
        if (sigaction(number, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) continue;
        sigaction(number, &action, nullptr);
    }
}
