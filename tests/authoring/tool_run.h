// Runs one of the tools for writing a datafile in a directory of its own, through real
// pipes, and checks that it left every file there as it was.
#pragma once

#include <sys/resource.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "program_run.h"

struct tool_run {
    std::string program = QUAZZLE_PORTABLE;       // or QUAZZLE_PROGRAM
    std::vector<std::string> arguments;           // after the program name
    std::map<std::string, std::string> files;     // made in the working directory first
    std::string input{};                          // standard input
    std::optional<rlim_t> address_space_limit{};  // RLIMIT_AS, in bytes
};

// Runs the tool; the running test fails when a file in the directory changed, appeared or
// went. `output` and `errors` are what it wrote.
program_result run_tool(const tool_run& run);

// The lines of a text, without their line ends.
std::vector<std::string> lines_of(const std::string& text);
