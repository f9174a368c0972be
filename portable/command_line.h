// The command line of both programs: --help, --version, the tools for writing a datafile
// (--check, --explain, --verify), and the refusal of other options.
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
// --version write to standard output and end the program with status 0. --check [DATAFILE],
// --explain [DATAFILE] and --verify SAMPLES [DATAFILE] run their tool on the datafile
// (quazzle.dat when none is named), which they only read, and end the program with its
// status: 0 when nothing is wrong, 1 when a problem was reported. Any other argument
// beginning with "-", or a tool given too few or too many operands, is refused on standard
// error with status 2. The first such argument decides; arguments without "-" before it
// are ignored. Returns when the program is to start.
void handle_command_line(int argc, char** argv, const program_identity& program);
