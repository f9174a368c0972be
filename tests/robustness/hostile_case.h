// One hostile case of quazzle-portable and how it is run: the built program in a fresh
// directory through real pipes, its exact output (or a piece of it where the output is too
// big to spell out), its exit status, that it neither crashed nor hung, that it wrote nothing
// to standard error but the reason a start-up failed, and that no file in the directory
// changed except by the entries the run taught. The cases are tables by what is hostile:
// hostile_typing_cases.cpp, hostile_datafile_cases.cpp, hostile_surroundings_cases.cpp;
// hostile_input_test.cpp runs them, and the permission cases, which need another user.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "hostile_files.h"
#include "program_run.h"
#include "session_texts.h"
#include "temporary_directory.h"

inline const std::string PROGRAM = QUAZZLE_PORTABLE;

// Done to the directory from outside while the program runs: once its output holds
// `output_before`, `act` changes the files, and then `input` is sent.
struct outside_step {
    std::string output_before;
    void (*act)(const std::filesystem::path& directory);
    std::string input;
};

struct hostile_case {
    std::string name{};
    std::string datafile{};                        // quazzle.dat before the run
    std::string input{};                           // standard input
    std::vector<outside_step> meanwhile{};         // taken after `input`, in order
    std::optional<std::string> output{};           // the exact standard output, or
    std::string output_has{};                      // a piece of it
    std::string errors{};                          // the exact standard error
    std::map<std::string, std::string> ends_as{};  // files as the outside steps leave them
    std::map<std::string, std::string> taught{};   // what the run appends, by file name
    std::vector<std::string> created{};            // files the run creates (empty, then taught)
    int exit_status = 0;
    int signal = 0;                                           // the signal that is to end it
    void (*prepare)(const std::filesystem::path&) = nullptr;  // more files in the directory
    void (*replace_datafile)(const std::filesystem::path&) = nullptr;  // puts something else there
    void (*adjust)(program_options&) = nullptr;                        // how the program is started
};

std::ostream& operator<<(std::ostream& out, const hostile_case& c);

// Runs the case with `program`, as `user` when one is given, and checks all it should give.
void run_case(const hostile_case& c, const std::string& program, std::optional<uid_t> user);

// The tables, by what is hostile.
std::vector<hostile_case> hostile_typing_cases();        // what is typed
std::vector<hostile_case> hostile_datafile_cases();      // files that are no datafiles
std::vector<hostile_case> hostile_surroundings_cases();  // streams and limits around it

inline std::string repeated(const std::string& text, std::size_t times) {
    std::string result;
    for (std::size_t i = 0; i < times; ++i)
        result += text;
    return result;
}

// The output for one typed line of any length: the program takes it in pieces of 253 bytes
// (the last one with the line end), and answers each as a line of its own with `reply_for`.
template <class ReplyFor>
inline std::string answered_in_pieces(const std::string& line, ReplyFor reply_for) {
    std::string output;
    for (std::size_t at = 0; at < line.size(); at += 253) {
        const std::string piece = line.substr(at, 253);
        output += reply_for(piece);
    }
    return output;
}

// What appending one entry to `datafile` writes: a line end first where the file lacks one.
inline std::string appended(const std::string& datafile, const std::string& keywords,
                            const std::string& answer) {
    const bool needs_line_end = !datafile.empty() && datafile.back() != '\n';
    return (needs_line_end ? "\n" : "") + entry(keywords, answer);
}

inline const std::string NOT_DEFINED = command_output(NOT_A_COMMAND);

inline std::string refused(const std::string& name) {
    return command_output(datafile_refused(name));
}

inline const std::string ABORTED = START_REFUSED;

// The line on standard error that follows ABORTED.
inline std::string aborted_because(const std::string& reason) {
    return "quazzle-portable: quazzle.dat: " + reason + "\n";
}

inline const std::string HELP = command_output(PORTABLE_HELP);

// A line with every byte from 128 to 255: one word, since none of them is a delimiter.
inline std::string high_bytes() {
    std::string bytes;
    for (int b = 128; b <= 255; ++b)
        bytes += static_cast<char>(b);
    return bytes;
}

// The size of a datafile that has reached the file-size limit.
inline constexpr rlim_t FULL_SIZE = 4096;
