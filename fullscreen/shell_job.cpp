#include "shell_job.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "fatal_signals.h"

namespace {

// Makes the group the terminal's foreground. From the background that raises SIGTTOU,
// which would stop the caller, so it is blocked meanwhile.
void give_terminal_to(pid_t group) {
    if (!isatty(STDIN_FILENO)) return;
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTTOU);
    sigprocmask(SIG_BLOCK, &blocked, &previous);
    tcsetpgrp(STDIN_FILENO, group);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

// In the child before exec: the program's handlers and its ignored hang-up are not the
// shell's. Exec would reset the handlers, but a signal that came before it would run one in
// the child. Other ignored signals stay ignored, as the program's parent wanted them.
void take_default_signal_actions() {
    for (int number = 1; number < NSIG; ++number) {
        struct sigaction action {};
        if (sigaction(number, nullptr, &action) != 0) continue;
        const bool ignored_by_choice = action.sa_handler == SIG_IGN && number != SIGHUP;
        if (action.sa_handler == SIG_DFL || ignored_by_choice) continue;
        action.sa_handler = SIG_DFL;
        action.sa_flags = 0;
        sigaction(number, &action, nullptr);
    }
}

[[noreturn]] void exec_shell(const char* shell, const sigset_t& mask) {
    setpgid(0, 0);
    give_terminal_to(getpid());
    take_default_signal_actions();
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    execl(shell, shell, static_cast<char*>(nullptr));
    _exit(127);
}

// Waits for the shell to end; each time it stops it gets the terminal back and goes on.
int wait_for_shell(pid_t shell) {
    int status = 0;
    for (;;) {
        if (waitpid(shell, &status, WUNTRACED) == -1) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (!WIFSTOPPED(status)) return status;
        give_terminal_to(shell);
        kill(-shell, SIGCONT);
    }
}

}  // namespace

int run_shell_job(const char* shell) {
    // Every signal waits until the shell's group is known to the fatal-signal handler; the
    // child keeps them waiting until it has taken the program's handlers away.
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_SETMASK, &all, &before);
    const pid_t child = fork();
    if (child == 0) exec_shell(shell, before);
    if (child > 0) {
        setpgid(child, child);  // as the child does, whichever comes first
        give_terminal_to(child);
        end_group_on_fatal_signal(child);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (child < 0) return -1;
    const int status = wait_for_shell(child);
    end_group_on_fatal_signal(0);
    return status;
}
