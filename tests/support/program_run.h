// Runs a built program as a child process, through real pipes or a real pseudo-terminal,
// and collects what it wrote, bounded by a timeout.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "child_launch.h"

// The child's set-up (child_launch.h: directory, user, limits, closed or full output...),
// what it is given, and how long it may take.
struct program_options : child_setup {
    std::string input;                   // bytes written to its standard input
    std::vector<std::string> arguments;  // after the program name
    std::string kill_when_output_has;    // SIGKILL the child once its output holds this
    int timeout_ms = 20000;
};

struct program_result {
    int exit_status = -1;  // the status of a normal exit; -1 otherwise
    int signal = 0;        // the signal that ended it, if one did
    bool timed_out = false;
    std::string output;  // standard output (on a terminal: everything the terminal got)
    std::string errors;  // standard error (pipes only)
};

// When QUAZZLE_PROGRAM_WRAPPER is set (for instance to a Valgrind command line), its words
// are put before the program's name and timeouts are twenty times as long.

// Standard input, output and error are pipes.
program_result run_program(const std::string& program, const program_options& options);

// Standard input and output are a pseudo-terminal with echo and output processing off, so
// `output` holds exactly the bytes the program wrote; the input ends with an end-of-file
// keystroke. Standard error is a pipe.
program_result run_program_on_terminal(const std::string& program, const program_options& options);

// A program on pipes that a test talks to while it runs: it sends input, waits for output,
// changes files meanwhile, and at last collects the rest as run_program does. The options'
// `input` is sent at the start.
struct running_program {
    pid_t child = -1;
    int input = -1;
    int output = -1;
    int errors = -1;
    program_options options;
    std::string output_so_far;
    std::string errors_so_far;

    running_program() = default;
    running_program(const running_program&) = delete;
    running_program& operator=(const running_program&) = delete;
    ~running_program();  // kills a child that is still running
};

std::unique_ptr<running_program> start_program(const std::string& program,
                                               const program_options& options);

// Writes the bytes to the program's standard input.
void send_input(running_program& running, std::string_view bytes);

// Waits until the program's standard output holds `text` (or it closed its output, or the
// timeout struck); returns whether it does.
bool wait_for_output(running_program& running, std::string_view text);

// Closes the program's standard input and collects the rest of its output until it ends.
program_result finish_program(running_program& running);
