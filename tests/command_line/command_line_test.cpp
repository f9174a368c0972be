// The command line of both built programs: --help and --version on standard output with
// status 0, an unknown option refused on standard error with status 2, and in either case
// no file made in the working directory; other arguments are ignored.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "program_run.h"
#include "temporary_directory.h"

namespace fs = std::filesystem;

namespace {

// Tells the test which of the two captured streams must hold the text; the other one must then be
// empty.
enum class stream { output, errors };

// One run of one program with what it must leave behind. A row fills in either text or
// text_starts: when text_starts is empty, the written stream must equal text exactly, so a row
// with both empty would demand no output.
struct option_case {
    std::string name;
    std::string program;  // "quazzle" or "quazzle-portable"
    std::vector<std::string> arguments;
    int status;
    stream written;                    // where the text goes; the other stream stays empty
    std::string text;                  // the whole text written, or
    std::string text_starts{};         // its beginning
    // Left empty, it demands that the run makes no file at all.
    std::vector<std::string> files{};  // what the run leaves in the empty working directory
    bool output_to_full_device = false;
};

// Names the case in failure messages, where GoogleTest would otherwise print the bytes of the
// struct.
std::ostream& operator<<(std::ostream& out, const option_case& c) {
    return out << c.name;
}

// Any name other than "quazzle" gives the portable program, so a misspelt name in a row would not
// be noticed here.
std::string path_of(const std::string& program) {
    return program == "quazzle" ? QUAZZLE_PROGRAM : QUAZZLE_PORTABLE;
}

// The complete error text, compared to the last byte, with the option quoted exactly as it was
// typed: "--help=all" is refused under that whole name.
std::string refusal(const std::string& program, const std::string& option) {
    return program + ": unknown option '" + option + "'\nTry '" + program +
           " --help' for more information.\n";
}

// Just the first line of the help, so that rewording the rest does not break the option cases.
std::string usage_start(const std::string& program) {
    return "Usage: " + program + " [--help | --version]\n";
}

// Builds the shared rows once for each program, then adds a conversation case for the portable
// one.
std::vector<option_case> option_cases() {
    std::vector<option_case> cases;
    for (const std::string program : {"quazzle", "quazzle-portable"}) {
        // Both programs go through the same rows, and test names must differ within the suite:
        // "Help" becomes "FullscreenHelp" and "PortableHelp".
        const std::string prefix = program == "quazzle" ? "Fullscreen" : "Portable";
        // The programs carry separate version numbers of their own, while the package version in
        // parentheses is the same for both.
        const std::string version = program == "quazzle" ? "0.8l" : "1.1i";
        const std::string version_line =
            program + " " + version + " (Quazzle " + QUAZZLE_PACKAGE_VERSION + ")\n";
        const std::string help = usage_start(program);
        const std::vector<option_case> rows = {
            {"Help", program, {"--help"}, 0, stream::output, "", help},
            {"Version", program, {"--version"}, 0, stream::output, version_line},
            {"HelpAfterOtherArguments", program, {"chat", "--help"}, 0, stream::output, "", help},
            {"FirstOptionDecides",
             program,
             {"--version", "--bogus"},
             0,
             stream::output,
             version_line},
            {"UnknownOptionBeforeHelp",
             program,
             {"--bogus", "--help"},
             2,
             stream::errors,
             refusal(program, "--bogus")},
            {"ShortOption", program, {"-h"}, 2, stream::errors, refusal(program, "-h")},
            {"LoneDash", program, {"-"}, 2, stream::errors, refusal(program, "-")},
            {"DoubleDash", program, {"--"}, 2, stream::errors, refusal(program, "--")},
            {"HelpWithAValue",
             program,
             {"--help=all"},
             2,
             stream::errors,
             refusal(program, "--help=all")},
            {"CaseMatters",
             program,
             {"--VERSION"},
             2,
             stream::errors,
             refusal(program, "--VERSION")},
            {"HelpThatCannotBeWritten",
             program,
             {"--help"},
             1,
             stream::errors,
             program + ": write error: No space left on device\n",
             "",
             {},
             true},
        };
        // Copied by value because the rows are const and the name is changed before the row is
        // stored.
        for (option_case row : rows) {
            row.name = prefix + row.name;
            cases.push_back(row);
        }
    }
    // Arguments without "-" are ignored: the conversation starts in the usual way.
    cases.push_back({"PortableIgnoresOtherArguments",
                     "quazzle-portable",
                     {"hello", "world"},
                     0,
                     stream::output,
                     "\n",
                     "",
                     {"quazzle.dat"}});
    return cases;
}

// Needs no members; the directory and options are made afresh inside the test.
class CommandLine : public testing::TestWithParam<option_case> {};

TEST_P(CommandLine, StatusStreamAndFiles) {
    const option_case& c = GetParam();
    temporary_directory directory;
    program_options options;
    options.directory = directory.path.string();
    options.arguments = c.arguments;
    // Ends the conversation in the case that starts one. The option cases get it too, though they
    // are expected to finish with the option's text.
    options.input = "/quit\n";
    options.output_to_full_device = c.output_to_full_device;
    const program_result result = run_program(path_of(c.program), options);

    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_status, c.status);
    // The row picks the stream to compare, and the other is checked for emptiness, so text sent to
    // the wrong stream fails twice. In the full-device case the help never reaches the captured
    // output, which therefore has to be empty.
    const std::string& written = c.written == stream::output ? result.output : result.errors;
    const std::string& other = c.written == stream::output ? result.errors : result.output;
    if (c.text_starts.empty()) {
        EXPECT_EQ(written, c.text);
    } else {
        EXPECT_TRUE(written.starts_with(c.text_starts)) << written;
    }
    EXPECT_EQ(other, "");
    // A directory_iterator gives no fixed order. That does no harm while a row expects one file at
    // most; a row with several would need both lists sorted.
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory.path))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, c.files);
}

// The prefixed name from option_cases becomes the test name.
INSTANTIATE_TEST_SUITE_P(Programs, CommandLine, testing::ValuesIn(option_cases()),
                         [](const testing::TestParamInfo<option_case>& started) {
                             return started.param.name;
                         });

// The help names the datafile, the commands and the manual.
TEST(CommandLineHelp, SaysWhatTheProgramWorksOnAndWhereTheManualIs) {
    for (const std::string program : {"quazzle", "quazzle-portable"}) {
        // Adds the program's name to a failure, since both go through the same checks.
        SCOPED_TRACE(program);
        program_options options;
        options.arguments = {"--help"};
        const std::string help = run_program(path_of(program), options).output;
        for (const std::string piece : {"quazzle.dat", "current directory", "/new", "/quit"})
            EXPECT_NE(help.find(piece), std::string::npos) << piece << " in\n" << help;
        // The manual line must come last. With its newline it also tells the two apart: "man
        // quazzle" alone would be found in the portable program's line as well.
        EXPECT_TRUE(help.ends_with("man " + program + "\n")) << help;
    }
}

// On a terminal quazzle writes the text and nothing else: no curses start, no splash, and
// the terminal's modes are left alone.
TEST(CommandLineHelp, FullscreenLeavesTheTerminalAlone) {
    for (const std::string option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        program_options options;
        options.arguments = {option};
        // The output through a pipe serves as the reference, so the texts need not be repeated
        // here. Equality then means that the terminal received no extra bytes, such as the control
        // sequences curses writes when it starts.
        const std::string through_a_pipe = run_program(QUAZZLE_PROGRAM, options).output;
        const program_result on_terminal = run_program_on_terminal(QUAZZLE_PROGRAM, options);
        EXPECT_EQ(on_terminal.exit_status, 0);
        EXPECT_EQ(on_terminal.output, through_a_pipe);
    }
}

}  // namespace
