/*
 * Starts a child on pipes or a pseudo-terminal and gathers what it writes, how it ended and
 * whether its time ran out. A one-shot run goes straight to collect, one poll loop that feeds
 * input and drains both outputs together, so that neither side stays blocked on a full pipe. For a
 * conversation, start_program keeps the pipe ends in a running_program, send_input and
 * wait_for_output work on them, and finish_program hands them to collect. Since collect reaps the
 * child, its process number must not be used afterwards.
 */
#include "program_run.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

void set_nonblocking(int fd) {
    // The current flags are read first so that adding O_NONBLOCK keeps the others.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Feeds `input` to `to_child` and drains `from_child` and `errors_from_child` until both
// are closed and the child has ended, or the timeout strikes (then the child is killed).
program_result collect(pid_t child, int to_child, int from_child, int errors_from_child,
                       const program_options& options, std::string input,
                       bool close_input_when_done) {
    const int timeout_ms = options.timeout_ms;
    program_result result;
    // A wrapper such as Valgrind runs the program many times slower.
    const int scale = program_wrapper().empty() ? 1 : 20;
    // With the default of 20000 ms the limit is 20 s, or 400 s under a wrapper. One deadline
    // covers both the exchange and the wait for the exit.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms) * scale;
    std::size_t sent = 0;
    if (to_child >= 0) set_nonblocking(to_child);
    // With nothing to send, the write branch below would never run, so the pipe is closed here to
    // let the child see the end of its input.
    if (input.empty() && close_input_when_done) {
        close(to_child);
        to_child = -1;
    }
    set_nonblocking(from_child);
    set_nonblocking(errors_from_child);
    bool output_open = true;
    bool errors_open = true;
    while (output_open || errors_open) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            result.timed_out = true;
            kill(child, SIGKILL);
            break;
        }
        // poll skips entries whose descriptor is -1 and leaves their revents at 0, so a closed
        // stream or finished input drops out without changing the indexes.
        pollfd fds[3] = {{from_child, POLLIN, 0}, {errors_from_child, POLLIN, 0}, {-1, POLLOUT, 0}};
        if (to_child >= 0 && sent < input.size()) fds[2].fd = to_child;
        if (!output_open) fds[0].fd = -1;
        if (!errors_open) fds[1].fd = -1;
        if (poll(fds, 3, static_cast<int>(left < 100 ? left : 100)) < 0 && errno != EINTR) break;
        char buffer[65536];
        // Any event counts, not just POLLIN: a hang-up has to reach read too, since its 0 (or EIO
        // on a terminal) is what marks the stream as closed.
        if (fds[0].revents) {
            const ssize_t got = read(from_child, buffer, sizeof buffer);
            if (got > 0)
                result.output.append(buffer, static_cast<std::size_t>(got));
            else if (got == 0 || errno != EAGAIN)
                output_open = false;
            if (got > 0 && !options.kill_when_output_has.empty() &&
                result.output.find(options.kill_when_output_has) != std::string::npos) {
                // The loop goes on after the kill, so output already in the pipe is still
                // collected, and the run counts as ended by SIGKILL, not as timed out.
                kill(child, SIGKILL);
            }
        }
        if (fds[1].revents) {
            const ssize_t got = read(errors_from_child, buffer, sizeof buffer);
            if (got > 0)
                result.errors.append(buffer, static_cast<std::size_t>(got));
            else if (got == 0 || errno != EAGAIN)
                errors_open = false;
        }
        if (fds[2].fd >= 0 && fds[2].revents) {
            // A write may take only a part. If 65536 of 100000 bytes go through, sent becomes
            // 65536 and the next round offers the other 34464.
            const ssize_t put = write(to_child, input.data() + sent, input.size() - sent);
            if (put > 0)
                sent += static_cast<std::size_t>(put);
            else if (errno != EAGAIN)
                sent = input.size();
            if (sent == input.size() && close_input_when_done) {
                close(to_child);
                to_child = -1;
            }
        }
    }
    // The loop can end with input left over, when the child closed its outputs early or the time
    // ran out.
    if (to_child >= 0 && close_input_when_done) close(to_child);
    int status = 0;
    if (!result.timed_out) {
        // Output is closed; give the child the rest of the time to exit.
        while (waitpid(child, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                result.timed_out = true;
                kill(child, SIGKILL);
                break;
            }
            usleep(1000);
        }
    }
    // The child has just been killed, so this blocking wait is short, and it keeps a zombie from
    // staying behind.
    if (result.timed_out) waitpid(child, &status, 0);
    if (WIFEXITED(status) && !result.timed_out) result.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

// Our ends of a child's standard input, output and error.
struct child_pipes {
    pid_t child;
    int input;
    int output;
    int errors;
};

child_pipes start_on_pipes(const std::string& program, const program_options& options) {
    // Close-on-exec, so that a program started from another thread at the same time does
    // not hold this one's pipes open.
    int input[2], output[2], errors[2];
    if (pipe2(input, O_CLOEXEC) || pipe2(output, O_CLOEXEC) || pipe2(errors, O_CLOEXEC)) {
        std::abort();
    }
    // Built before fork, because a child forked from a process with several threads may make only
    // async-signal-safe calls until exec, which rules out allocating memory.
    const child_command command(wrapped_command(program, options.arguments));
    const pid_t child = fork();
    if (child == 0) {
        // The copies dup2 makes do not inherit close-on-exec, so just these three descriptors stay
        // open in the program.
        dup2(input[0], STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        dup2(errors[1], STDERR_FILENO);
        for (int fd : {input[0], input[1], output[0], output[1], errors[0], errors[1]})
            close(fd);
        // This call must not return, or the child would run on as a second copy of the test.
        exec_child(command, options);
    }
    // The child's ends have to be closed here: while the parent held a write end of output or
    // errors, reading them would never report the end.
    close(input[0]);
    close(output[1]);
    close(errors[1]);
    // Holds for the whole process. A write to a closed pipe then fails with EPIPE, which collect
    // and send_input take as the end of the input.
    signal(SIGPIPE, SIG_IGN);  // the child may stop reading before all input is sent
    return {child, input[1], output[0], errors[0]};
}

// How long a wrapper such as Valgrind may take for what the program alone does in `ms`.
std::chrono::milliseconds scaled(int ms) {
    return std::chrono::milliseconds(ms) * (program_wrapper().empty() ? 1 : 20);
}

}  // namespace

program_result run_program(const std::string& program, const program_options& options) {
    const child_pipes pipes = start_on_pipes(program, options);
    program_result result =
        collect(pipes.child, pipes.input, pipes.output, pipes.errors, options, options.input, true);
    // collect has closed the input pipe by now, so only the two read ends are left.
    close(pipes.output);
    close(pipes.errors);
    return result;
}

running_program::~running_program() {
    // finish_program sets child to -1 once it is reaped. The check matters, since kill with -1
    // would signal every process the user may signal.
    if (child > 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    for (int fd : {input, output, errors})
        if (fd >= 0) close(fd);
}

std::unique_ptr<running_program> start_program(const std::string& program,
                                               const program_options& options) {
    auto running = std::make_unique<running_program>();
    const child_pipes pipes = start_on_pipes(program, options);
    running->child = pipes.child;
    running->input = pipes.input;
    running->output = pipes.output;
    running->errors = pipes.errors;
    running->options = options;
    // The input pipe stays blocking, unlike these two: send_input waits in write for room, and
    // would give up on EAGAIN.
    set_nonblocking(running->output);
    set_nonblocking(running->errors);
    send_input(*running, options.input);
    return running;
}

void send_input(running_program& running, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = write(running.input, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return;  // the program closed its input
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
}

bool wait_for_output(running_program& running, std::string_view text) {
    const auto deadline = std::chrono::steady_clock::now() + scaled(running.options.timeout_ms);
    // The search covers everything read since the start and consumes nothing, so text that an
    // earlier wait already saw is found at once.
    while (running.output_so_far.find(text) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd fds[2] = {{running.output, POLLIN, 0}, {running.errors, POLLIN, 0}};
        if (poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) return false;
        char buffer[65536];
        // Errors are read before output, so that those ready in the same round are kept even if
        // the output turns out to be closed.
        if (fds[1].revents) {
            const ssize_t got = read(running.errors, buffer, sizeof buffer);
            if (got > 0) running.errors_so_far.append(buffer, static_cast<std::size_t>(got));
        }
        if (fds[0].revents) {
            const ssize_t got = read(running.output, buffer, sizeof buffer);
            if (got == 0) return false;  // the output is closed: no more will come
            if (got > 0) running.output_so_far.append(buffer, static_cast<std::size_t>(got));
        }
    }
    return true;
}

program_result finish_program(running_program& running) {
    program_result result = collect(running.child, running.input, running.output, running.errors,
                                    running.options, "", true);
    // The child is reaped and its number may be reused, so the destructor must not kill it. The
    // destructor still closes output and errors.
    running.child = -1;
    running.input = -1;  // collect closed it
    result.output = running.output_so_far + result.output;
    result.errors = running.errors_so_far + result.errors;
    return result;
}

program_result run_program_on_terminal(const std::string& program, const program_options& options) {
    int errors[2];
    if (pipe2(errors, O_CLOEXEC)) std::abort();
    int terminal = -1;
    int slave = -1;
    winsize size{25, 80, 0, 0};
    if (openpty(&terminal, &slave, nullptr, nullptr, &size) != 0) std::abort();
    // Echo and output processing go off before any input is written.
    termios modes;
    tcgetattr(slave, &modes);
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // With output processing on, each "\n" the program writes would arrive as "\r\n".
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(slave, TCSANOW, &modes);
    const child_command command(wrapped_command(program, options.arguments));
    const pid_t child = fork();
    if (child == 0) {
        close(terminal);
        // login_tty starts a new session with this terminal as its controlling one and puts it on
        // all three standard descriptors, so standard error can move to the pipe only afterwards.
        login_tty(slave);
        dup2(errors[1], STDERR_FILENO);
        close(errors[0]);
        close(errors[1]);
        exec_child(command, options);
    }
    close(errors[1]);
    // Reading the terminal reports its end only when no process holds this side open, the parent
    // included.
    close(slave);
    // The input ends with the end-of-file key at the start of a line.
    std::string input = options.input;
    // In mid-line the first \x04 only hands over the unfinished line, and a second is needed to
    // give an empty read. "abc" becomes "abc\x04\x04", while "abc\n" becomes "abc\n\x04".
    if (!input.empty() && input.back() != '\n') input += '\x04';
    input += '\x04';
    // One descriptor serves as both input and output here, so collect must not close it when the
    // input is sent: the remaining output would be lost.
    program_result result = collect(child, terminal, terminal, errors[0], options, input, false);
    close(terminal);
    close(errors[0]);
    return result;
}
