// The command line of both programs: --help, --version, and the refusal of other options.
#pragma once

// What the command line tells about a program.
struct program_identity {
    const char* name;     // the program's name, which starts its messages on standard error
    const char* version;  // the edition's own version
    const char* usage;    // what --help writes
};

extern const char* const FULLSCREEN_USAGE;
extern const char* const PORTABLE_USAGE;

// The running program's name in its messages on standard error; set by handle_command_line.
extern const char* program_name;

// Acts on the arguments before the program opens a file or touches the terminal. --help and
// --version write to standard output and end the program with status 0; any other argument
// beginning with "-" is refused on standard error with status 2. The first such argument
// decides; arguments without "-" are ignored. Returns when the program is to start.
void handle_command_line(int argc, char** argv, const program_identity& program);
