/*
 * Walks the arguments once from left to right, and the first one beginning with a dash settles
 * what happens. The authoring options are looked up in a table and handed over with the arguments
 * that follow them. Each way out goes through one of two functions that never return: one makes
 * sure the text was really written, the other refuses the usage. Coming back to the caller
 * therefore means that no option was given and the conversation can start.
 */
#include "command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "datafile_check.h"
#include "reply_explanation.h"
#include "sample_verification.h"

// The options, the same in both programs' help: a macro, so that each help stays one literal.
#define OPTIONS_HELP                                                                           \
    "  --help     show this help and exit\n"                                                   \
    "  --version  show the version and exit\n"                                                 \
    "\n"                                                                                       \
    "Tools for writing a datafile (DATAFILE: quazzle.dat if not given), which only read it:\n" \
    "  --check    report entries that do not work as they look, and count what it holds\n"     \
    "  --explain  show how each line read from standard input is answered, and why\n"          \
    "  --verify   answer each 'typed line|expected answer' of SAMPLES and say whether the\n"   \
    "             expected answer wins, only ties or loses\n"

// The tool lines repeat the options and operands of AUTHORING_TOOLS, so a change there has to be
// made in both usage texts as well.
const char* const FULLSCREEN_USAGE =
    "Usage: quazzle [--help | --version]\n"
    "       quazzle --check [DATAFILE]\n"
    "       quazzle --explain [DATAFILE] < LINES\n"
    "       quazzle --verify SAMPLES [DATAFILE]\n"
    "A private chat on the text console, entirely offline: every line you type is answered\n"
    "from the datafile quazzle.dat in the current directory, which is created when missing.\n"
    "It needs a colour terminal of at least 80 columns and 25 rows.\n"
    "\n"
    "Commands: /new teaches an answer, /file NAME switches datafiles, /debug lists the\n"
    "candidate answers, /system starts a shell, /clear, /help, /quit.\n"
    "\n" OPTIONS_HELP
    "\n"
    "The manual: man quazzle\n";

// The doubled backslashes come out as \n in the help, for the shell's printf to turn into line
// ends.
const char* const PORTABLE_USAGE =
    "Usage: quazzle-portable [--help | --version]\n"
    "       quazzle-portable --check [DATAFILE]\n"
    "       quazzle-portable --explain [DATAFILE] < LINES\n"
    "       quazzle-portable --verify SAMPLES [DATAFILE]\n"
    "A private chat on standard input and output, entirely offline: every line read is\n"
    "answered from the datafile quazzle.dat in the current directory, which is created when\n"
    "missing. It can be driven from a pipe: printf 'hi\\n/quit\\n' | quazzle-portable\n"
    "\n"
    "Commands: /new teaches an answer, /file NAME switches datafiles, /debug lists the\n"
    "candidate answers, /help, /quit.\n"
    "\n" OPTIONS_HELP
    "\n"
    "The manual: man quazzle-portable\n";

// Only the pointer is kept, so the name it is set to must last as long as the program.
const char* program_name = "quazzle";

namespace {

// Ends the program once the text is out; output that could not be written is a failure.
[[noreturn]] void finish_output(int status = 0) {
    // The flush reports a failure in what was still buffered; ferror also remembers an earlier
    // write that failed, which a successful last flush would hide.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) std::exit(status);
    std::fprintf(stderr, "%s: write error: %s\n", program_name, std::strerror(errno));
    std::exit(1);
}

// Status 2 keeps a wrong command line apart from status 1, which a tool's findings or a write
// error give.
[[noreturn]] void refuse_usage(const program_identity& program, const std::string& problem) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program.name,
                 problem.c_str(), program.name);
    std::exit(2);
}

// The tools take their operands from the arguments after the option: `required` of them,
// and one more at most, the datafile. Each ends the program with its status.
struct authoring_tool {
    std::string_view option;
    int required;
    const char* operands;  // as the usage shows them
};

// A new row also needs its branch in run_authoring_tool, where the last else takes whatever is not
// named before it.
constexpr authoring_tool AUTHORING_TOOLS[] = {
    {"--check", 0, "[DATAFILE]"},
    {"--explain", 0, "[DATAFILE]"},
    {"--verify", 1, "SAMPLES [DATAFILE]"},
};

// `at` is the option's index in argv; whatever follows it is an operand.
[[noreturn]] void run_authoring_tool(const authoring_tool& tool, int argc, char** argv, int at,
                                     const program_identity& program) {
    std::vector<std::string> operands(argv + at + 1, argv + argc);
    for (const std::string& operand : operands) {
        // This also refuses --help after a tool's option; a file whose name begins with a dash has
        // to be given as ./-name.
        if (operand.starts_with('-')) refuse_usage(program, "unknown option '" + operand + "'");
    }
    const auto given = static_cast<int>(operands.size());
    // --check and --explain take 0 or 1 operands, --verify 1 or 2.
    if (given < tool.required || given > tool.required + 1) {
        refuse_usage(program, "usage: " + std::string(program.name) + " " +
                                  std::string(tool.option) + " " + tool.operands);
    }
    // `--verify s` gives 1 operand, not more than the 1 required, so quazzle.dat is used;
    // `--verify s d` gives 2, and the last, d, is the datafile.
    const std::string datafile = given > tool.required ? operands.back() : "quazzle.dat";
    int status;
    if (tool.option == "--check") {
        status = check_datafile(program.name, datafile);
    } else if (tool.option == "--explain") {
        status = explain_replies(program.name, datafile);
    } else {
        // front() exists here, since the count above let --verify through only with at least one
        // operand.
        status = verify_samples(program.name, operands.front(), datafile);
    }
    finish_output(status);
}

}  // namespace

void handle_command_line(int argc, char** argv, const program_identity& program) {
    program_name = program.name;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (!argument.starts_with('-')) continue;
        if (argument == "--help") {
            std::fputs(program.usage, stdout);
            finish_output();
        }
        if (argument == "--version") {
            std::printf("%s %s (Quazzle %s)\n", program.name, program.version,
                        QUAZZLE_PACKAGE_VERSION);
            finish_output();
        }
        for (const authoring_tool& tool : AUTHORING_TOOLS) {
            if (argument == tool.option) run_authoring_tool(tool, argc, argv, i, program);
        }
        // Reached only when nothing above matched, since each match ends the program. Options are
        // compared whole, so --check=d.dat ends up here.
        refuse_usage(program, "unknown option '" + std::string(argument) + "'");
    }
}
