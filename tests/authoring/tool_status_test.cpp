// The tools' exit statuses in both programs: 0 when nothing is wrong, 1 when a problem was
// reported or a file could not be read (with the reason on standard error), 2 on a usage
// error; and in every case no file made, changed or appended to, quazzle.dat included.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "hostile_files.h"
#include "temporary_directory.h"
#include "tool_run.h"

namespace {

// Gives --check nothing to report; "hi" and "bye" each belong to one answer, so samples using them
// cannot tie.
const std::string CLEAN = "Hi.|hi hello\nBye.|bye\n";
// The carriage return is what sets this line apart from the first one of CLEAN: --check is
// expected to exit with 1 on it, while --explain still exits with 0.
const std::string MESSY = "Hi.|hi hello\r\n";
// Wins outright against CLEAN, where "hi" leads to "Hi." alone.
const std::string SAMPLES = "hi|Hi.\n";

// One command line with its outcome, written once for both programs: PROGRAM in the error text
// stands for the name of the one being run.
struct status_case {
    std::string name;
    std::vector<std::string> arguments;
    // A datafile or samples file named in the arguments but left out here is missing in the run,
    // which is how the "No such file" cases arise.
    std::map<std::string, std::string> files;
    int status;
    std::string errors;  // after "PROGRAM: "; empty: none
};

// Lets GoogleTest show a failing case by its name instead of its bytes.
std::ostream& operator<<(std::ostream& out, const status_case& c) {
    return out << c.name;
}

std::vector<status_case> status_cases() {
    // Starts with a newline because it completes the first line of the message it is appended to.
    const std::string usage_tail = "\nTry 'PROGRAM --help' for more information.\n";
    return {
        {"CheckClean", {"--check", "d.dat"}, {{"d.dat", CLEAN}}, 0, ""},
        {"CheckDefaultDatafile", {"--check"}, {{"quazzle.dat", CLEAN}}, 0, ""},
        {"CheckWarns", {"--check", "d.dat"}, {{"d.dat", MESSY}}, 1, ""},
        {"CheckMissingDatafile", {"--check"}, {}, 1, "quazzle.dat: No such file or directory\n"},
        {"CheckDirectory", {"--check", "."}, {}, 1, ".: Is a directory\n"},
        {"CheckTwoDatafiles",
         {"--check", "a.dat", "b.dat"},
         {},
         2,
         "usage: PROGRAM --check [DATAFILE]" + usage_tail},
        {"CheckUnknownOperand", {"--check", "-x"}, {}, 2, "unknown option '-x'" + usage_tail},
        {"ExplainAnswers", {"--explain", "d.dat"}, {{"d.dat", MESSY}}, 0, ""},
        {"ExplainMissingDatafile",
         {"--explain", "nosuch.dat"},
         {},
         1,
         "nosuch.dat: No such file or directory\n"},
        {"ExplainTwoDatafiles",
         {"--explain", "a.dat", "b.dat"},
         {},
         2,
         "usage: PROGRAM --explain [DATAFILE]" + usage_tail},
        {"VerifyWins",
         {"--verify", "s.txt", "d.dat"},
         {{"s.txt", SAMPLES}, {"d.dat", CLEAN}},
         0,
         ""},
        {"VerifyLoses",
         {"--verify", "s.txt"},
         {{"s.txt", "bye|Hi.\n"}, {"quazzle.dat", CLEAN}},
         1,
         ""},
        {"VerifyWithoutSamples",
         {"--verify"},
         {{"quazzle.dat", CLEAN}},
         2,
         "usage: PROGRAM --verify SAMPLES [DATAFILE]" + usage_tail},
        {"VerifyMissingSamples",
         {"--verify", "s.txt", "d.dat"},
         {{"d.dat", CLEAN}},
         1,
         "s.txt: No such file or directory\n"},
        {"VerifyMissingDatafile",
         {"--verify", "s.txt"},
         {{"s.txt", SAMPLES}},
         1,
         "quazzle.dat: No such file or directory\n"},
        {"VerifyTooManyOperands",
         {"--verify", "s.txt", "d.dat", "e.dat"},
         {},
         2,
         "usage: PROGRAM --verify SAMPLES [DATAFILE]" + usage_tail},
        // The first option decides, and earlier arguments without "-" are ignored.
        {"ArgumentsBeforeTheOption", {"chat", "--check", "d.dat"}, {{"d.dat", CLEAN}}, 0, ""},
        {"HelpFirst", {"--help", "--check", "nosuch.dat"}, {}, 0, ""},
    };
}

// Fills in the program name wherever PROGRAM stands; a usage error has it twice, in the usage line
// and in the "Try" line. The search restarts from the beginning after each replacement, so a name
// that itself contained "PROGRAM" would make the loop endless.
std::string replaced(std::string text, const std::string& program) {
    for (std::size_t at; (at = text.find("PROGRAM")) != std::string::npos;)
        text.replace(at, 7, program);
    return text;
}

// Holds no state of its own; TEST_P needs it for the parameter type.
class ToolStatus : public testing::TestWithParam<status_case> {};

TEST_P(ToolStatus, InBothPrograms) {
    const status_case& c = GetParam();
    // The path is what gets started; the name is what the program calls itself in its messages, so
    // it goes into the expected error text.
    for (const auto& [path, name] :
         {std::pair{QUAZZLE_PORTABLE, "quazzle-portable"}, std::pair{QUAZZLE_PROGRAM, "quazzle"}}) {
        // run_tool makes a new directory for each call, so the second program cannot see anything
        // the first one left. The "hi" line is there for --explain, which answers lines from
        // standard input.
        const program_result result = run_tool({path, c.arguments, c.files, "hi\n"});
        EXPECT_EQ(result.exit_status, c.status) << name << "\n" << result.output << result.errors;
        // No expected error means an entirely empty stream, so the "name: " prefix is added just
        // when there is a text to follow it.
        EXPECT_EQ(result.errors,
                  c.errors.empty() ? "" : std::string(name) + ": " + replaced(c.errors, name))
            << name;
        // A usage error must come before any report. For status 0 and 1 the output is left
        // unchecked here, since reports and the help text go there.
        if (c.status == 2) {
            EXPECT_EQ(result.output, "") << name;
        }
    }
}

// Case names end up in the test names, so two cases must not share one.
INSTANTIATE_TEST_SUITE_P(Tools, ToolStatus, testing::ValuesIn(status_cases()),
                         [](const auto& test) { return test.param.name; });

// A datafile that cannot be read: the reason, status 1, nothing written to it. Root reads
// every file, so the tool runs as the unprivileged user.
TEST(ToolStatusUnreadable, SaysWhyAndChangesNothing) {
    // Without the switch of user the run could be made as root, for whom the file mode would not
    // stop the read.
    if (!can_become_unprivileged()) GTEST_SKIP() << "cannot switch to uid " << UNPRIVILEGED;
    temporary_directory directory;
    write_file(directory.file("quazzle.dat"), CLEAN);
    // Mode 0200 gives the owner write permission but no read permission, so opening the file for
    // reading is what fails.
    chmod(directory.file("quazzle.dat").c_str(), 0200);
    hand_over(directory.path, UNPRIVILEGED);
    // The program goes into a directory of its own, so that the snapshots below cover the
    // datafile's directory without it.
    temporary_directory program_directory;
    const std::string program = program_copy_for(QUAZZLE_PORTABLE, program_directory.path);
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--check"}, {"--explain"}}) {
        const directory_contents before = snapshot(directory.path);
        // Set up by hand instead of through run_tool, because a tool_run has no field for the user
        // to run as.
        program_options options;
        options.directory = directory.path.string();
        options.user = UNPRIVILEGED;
        options.arguments = arguments;
        options.input = "hi\n";
        const program_result result = run_program(program, options);
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(result.errors, "quazzle-portable: quazzle.dat: Permission denied\n");
        // Even --explain, which has a line waiting on its input, must write nothing once the
        // datafile has failed to open.
        EXPECT_EQ(result.output, "");
        expect_same_files(snapshot(directory.path), before);
    }
}

// Datafiles no author would write: the tools report on them and end normally.
TEST(ToolStatusHostile, BinaryAndBrokenDatafilesEndNormally) {
    // Random bytes, NULs without a line end, very long keywords and answers, nothing but
    // separators, nothing but line ends, and bytes that are not valid UTF-8. In the third one "k"
    // is the keyword of the 100000-byte answer, and the "k a" line of the input asks for it.
    const std::vector<std::string> datafiles = {
        random_bytes(1 << 20),
        std::string(100000, '\0'),
        "answer|" + std::string(100000, 'k') + "\n" + std::string(100000, 'a') + "|k\n",
        std::string(5000, '|') + "\n",
        std::string(5000, '\n'),
        "\xff\xfe|\xc3\n\xe2\x82|\xed\xa0\x80 \xf4\x90\x80\x80\n",
    };
    for (const std::string& datafile : datafiles) {
        for (const std::vector<std::string>& arguments :
             std::vector<std::vector<std::string>>{{"--check"}, {"--explain"}}) {
            // The newline after the random bytes ends whatever line they leave open, so "k a" is
            // read as a line of its own.
            const program_result result = run_tool({QUAZZLE_PORTABLE,
                                                    arguments,
                                                    {{"quazzle.dat", datafile}},
                                                    random_bytes(4096) + "\nk a\n"});
            // Signal 0 means the program ended by itself instead of crashing. Either status will
            // do, because problems found by --check give 1 while --explain can finish with 0; a
            // file that was read, however odd, must put nothing on standard error.
            EXPECT_EQ(result.signal, 0) << arguments[0];
            EXPECT_TRUE(result.exit_status == 0 || result.exit_status == 1) << arguments[0];
            EXPECT_EQ(result.errors, "") << arguments[0];
        }
    }
}

// Output that cannot be written is a failure, not a clean check.
TEST(ToolStatusOutput, FullDeviceFails) {
    temporary_directory directory;
    write_file(directory.file("quazzle.dat"), CLEAN);
    // run_program is called directly because a tool_run cannot ask for the full device.
    program_options options;
    options.directory = directory.path.string();
    options.arguments = {"--check"};
    options.output_to_full_device = true;
    const program_result result = run_program(QUAZZLE_PORTABLE, options);
    // The same datafile gives status 0 in the CheckClean case, so the 1 here comes from the failed
    // write alone.
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.errors, "quazzle-portable: write error: No space left on device\n");
}

}  // namespace
