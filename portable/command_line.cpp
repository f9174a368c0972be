#include "command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

const char* const FULLSCREEN_USAGE =
    "Usage: quazzle [--help | --version]\n"
    "A private chat on the text console, entirely offline: every line you type is answered\n"
    "from the datafile quazzle.dat in the current directory, which is created when missing.\n"
    "It needs a colour terminal of at least 80 columns and 25 rows.\n"
    "\n"
    "Commands: /new teaches an answer, /file NAME switches datafiles, /debug lists the\n"
    "candidate answers, /system starts a shell, /clear, /help, /quit.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "The manual: man quazzle\n";

const char* const PORTABLE_USAGE =
    "Usage: quazzle-portable [--help | --version]\n"
    "A private chat on standard input and output, entirely offline: every line read is\n"
    "answered from the datafile quazzle.dat in the current directory, which is created when\n"
    "missing. It can be driven from a pipe: printf 'hi\\n/quit\\n' | quazzle-portable\n"
    "\n"
    "Commands: /new teaches an answer, /file NAME switches datafiles, /debug lists the\n"
    "candidate answers, /help, /quit.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "The manual: man quazzle-portable\n";

const char* program_name = "quazzle";

namespace {

// Ends the program once the text is out; output that could not be written is a failure.
[[noreturn]] void finish_output() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) std::exit(0);
    std::fprintf(stderr, "%s: write error: %s\n", program_name, std::strerror(errno));
    std::exit(1);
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
        std::fprintf(stderr, "%s: unknown option '%s'\nTry '%s --help' for more information.\n",
                     program.name, argv[i], program.name);
        std::exit(2);
    }
}
