/*
 * Runs a program between two snapshots of a fresh temporary directory, so that a difference fails
 * the calling test, and splits captured text into lines.
 */
#include "tool_run.h"

#include <gtest/gtest.h>

#include <sstream>

#include "hostile_files.h"
#include "temporary_directory.h"

program_result run_tool(const tool_run& run) {
    temporary_directory directory;
    for (const auto& [name, bytes] : run.files)
        write_file(directory.file(name), bytes);
    // Taken after the given files are written, so they count as the starting state and not as
    // changes.
    const directory_contents before = snapshot(directory.path);
    program_options options;
    options.directory = directory.path.string();
    options.arguments = run.arguments;
    options.input = run.input;
    options.address_space_limit = run.address_space_limit;
    const program_result result = run_program(run.program, options);
    EXPECT_FALSE(result.timed_out);
    expect_same_files(snapshot(directory.path), before);
    return result;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A last line without a newline is kept, a final newline adds no empty line, and "\r" stays.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
