// Hostile surroundings of quazzle-portable: standard input or output closed, full or
// unread, and a file-size limit the datafile has reached. A new case of the program's
// streams or limits joins this table.
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "hostile_case.h"

namespace fs = std::filesystem;

std::vector<hostile_case> hostile_surroundings_cases() {
    using namespace std::string_literals;
    std::vector<hostile_case> cases;

    // Standard input and output that are not there.
    cases.push_back({
        .name = "StandardInputClosed",
        .datafile = "/new\nkw\nans\n",
        .input = "",
        .output = END_OF_INPUT,
        .adjust = [](program_options& o) { o.close_input = true; },
    });
    // Output that cannot be written is lost; the program goes on and stores what it is
    // taught, then says on standard error that its output was lost and ends with status 1.
    // Like any filter, it dies of SIGPIPE at its first write to a pipe nobody reads; it
    // writes before it reads each line, so nothing half-typed is stored.
    struct lost_output {
        const char* name;
        void (*adjust)(program_options&);
        const char* reason;  // empty: ended by SIGPIPE
    };
    for (const lost_output& lost : {
             lost_output{"StandardOutputClosed", [](program_options& o) { o.close_output = true; },
                         "Bad file descriptor"},
             lost_output{"StandardOutputFull",
                         [](program_options& o) { o.output_to_full_device = true; },
                         "No space left on device"},
             lost_output{"StandardOutputReaderGone",
                         [](program_options& o) { o.output_reader_gone = true; }, ""},
         }) {
        const bool killed = std::string(lost.reason).empty();
        hostile_case c{
            .name = lost.name,
            .datafile = "A|hi\n",
            .input = "hi\n/help\n" + teaching_input("kw", "ans") + "kw\n",
            .output = "",
            .exit_status = 1,
            .signal = killed ? SIGPIPE : 0,
            .adjust = lost.adjust,
        };
        if (!killed) {
            c.errors = std::string("quazzle-portable: could not write to standard output: ") +
                       lost.reason + "\n";
            c.taught = {{"quazzle.dat", entry("kw", "ans")}};
        }
        cases.push_back(c);
    }

    // A file-size limit the datafile has already reached: the append fails, the program
    // says so and goes on, though SIGXFSZ would end it at its default action. (The limit
    // leaves room for the few small files Valgrind writes when it starts.)
    cases.push_back({
        .name = "DatafileAtTheFileSizeLimit",
        .datafile = "A|hi\n" + std::string(FULL_SIZE - 6, 'x') + "\n",
        .input = teaching_input("kw", "ans") + "hi\nkw\n",
        .output = command_output(TEACHING_PROMPTS +
                                 ">> Could not write to the datafile. Nothing was added.\n") +
                  answered("hi\n", "A") + not_understood("kw\n") + END_OF_INPUT,
        .adjust =
            [](program_options& o) {
                o.file_size_limit = FULL_SIZE;
                o.file_size_signal_default = true;
            },
    });
    return cases;
}
