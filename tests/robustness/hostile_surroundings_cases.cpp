// Hostile surroundings of quazzle-portable: standard input or output closed, full or
// unread, and a file-size limit the datafile has reached. A new case of the program's
// streams or limits joins this table.
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "hostile_case.h"

namespace fs = std::filesystem;

namespace {

// A datafile of about `size` bytes: entries that match nothing typed, 20,000 distinct answers
// to "everybody" spread through them, one of which has two hits, and "needle" at the end.
std::string datafile_for_limits(std::size_t size) {
    std::string text;
    text.reserve(size + 100);
    const std::size_t matches = 20000;
    const std::size_t every = size / 60 / matches + 1;  // filler lines between two matches
    for (std::size_t i = 0; text.size() < size; ++i) {
        if (i % every == 0) text += "Answer " + std::to_string(i) + "|everybody\n";
        text += "Filler line " + std::to_string(i % 977) + "|alpha beta, gamma delta\n";
        if (i == 1000) text += "Most of all|everybody everybody\n";
    }
    return text + "Found|needle\n";
}

}  // namespace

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

    // Tight limits on memory and on the stack, with datafiles large enough to be scanned in
    // parts on threads. Where the threads' memory cannot be had, the line is answered on one
    // thread; a datafile larger than the limit lets the program map is read instead; a small
    // stack answers threaded and not. (Under Valgrind or a sanitizer the
    // program cannot start within such limits: run_case skips these.)
    const std::string parts_of_5 = datafile_for_limits(5 << 20);
    const std::string parts_of_16 = datafile_for_limits(16 << 20);
    const std::string parts_of_48 = datafile_for_limits(48 << 20);  // more than 40 MB can map
    const std::string limits_input = "everybody\nneedle\n/debug\nneedle\n";
    const std::string limits_output =
        answered("everybody\n", "Most of all") + answered("needle\n", "Found") +
        command_output(">> Debug mode is now: ON\n") +
        answered("needle\n",
                 ">> Keyword(s) match(es) 1 answer(s): (hits) \n>> 1: 'Found' (1)\n"
                 ">> (Answer selected is:)\nFound") +
        END_OF_INPUT;
    struct limit_case {
        const char* name;
        const std::string& datafile;
        void (*adjust)(program_options&);
    };
    for (const limit_case& limit : {
             limit_case{"AddressSpaceOf40Megabytes", parts_of_5,
                        [](program_options& o) { o.address_space_limit = 40u << 20; }},
             limit_case{"AddressSpaceTooSmallToMapTheDatafile", parts_of_48,
                        [](program_options& o) { o.address_space_limit = 40u << 20; }},
             limit_case{"AddressSpaceTooSmallForTheThreads", parts_of_16,
                        [](program_options& o) { o.address_space_limit = 20u << 20; }},
             limit_case{"StackOf64KibThreaded", parts_of_16,
                        [](program_options& o) { o.stack_limit = 64u << 10; }},
             limit_case{"StackOf64KibOnOneProcessor", parts_of_16,
                        [](program_options& o) {
                            o.stack_limit = 64u << 10;
                            o.one_processor = true;
                        }},
         }) {
        cases.push_back({
            .name = limit.name,
            .datafile = limit.datafile,
            .input = limits_input,
            .output = limits_output,
            .adjust = limit.adjust,
        });
    }
    // Too little even for one thread: then, and only then, the line ends the program with
    // the message, as the program's own shutdown does. The line before it is answered.
    cases.push_back({
        .name = "AddressSpaceTooSmallForTheLine",
        .input = "needle\neverybody\nneedle\n",
        .output = answered("needle\n", "Found") + ">everybody\n>> Oops, no memory... \n\n",
        .replace_datafile =
            [](const fs::path& path) {
                std::string text;
                for (int i = 0; i < 400000; ++i) {
                    text += "Hello everybody, this is answer number " + std::to_string(i) +
                            ".|everybody\n";
                }
                write_file(path.string(), text + "Found|needle\n");
            },
        .adjust = [](program_options& o) { o.address_space_limit = 20u << 20; },
    });
    return cases;
}
