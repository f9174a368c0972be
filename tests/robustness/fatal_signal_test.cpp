// Signals that end the full-screen program from outside, at the prompt and inside a teaching
// dialogue, on a real pseudo-terminal: the terminal is given back and the program ends by
// the signal, nothing half-typed is stored. A new signal joins signal_cases.
#include <gtest/gtest.h>

#include "hostile_fullscreen.h"

namespace {

// Signals sent to the program from outside, at the prompt and inside a teaching dialogue.
// One that ends it gives the terminal back first (its modes as before the program, the
// terminal's own screen) and ends it by that very signal; nothing half-typed is stored.
// SIGXFSZ, which an append past the file-size limit would bring, is ignored.
struct signal_case {
    int number;
    bool inside_new;
};

std::ostream& operator<<(std::ostream& out, const signal_case& c) {
    return out << sigabbrev_np(c.number) << (c.inside_new ? " inside /new" : " at the prompt");
}

class FatalSignal : public testing::TestWithParam<signal_case> {};

TEST_P(FatalSignal, RestoresTheTerminalAndEndsByTheSignal) {
    const signal_case& c = GetParam();
    const bool synchronous = c.number == SIGSEGV || c.number == SIGBUS || c.number == SIGFPE;
    if (synchronous && !program_wrapper().empty()) {
        // Under Valgrind the program restores the terminal and ends by the signal, but the
        // process is then never reaped, so the run cannot be checked.
        GTEST_SKIP() << "Valgrind leaves a process ended by " << sigabbrev_np(c.number)
                     << " from outside unreaped";
    }
    // Signals such as SIGQUIT and SIGSEGV would leave core files; none are wanted here.
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    temporary_directory directory;
    const std::string datafile = "Answer A|hi\n";
    write_file(directory.file("quazzle.dat"), datafile);
    terminal_options options;
    options.argv = command();
    options.directory = directory.path.string();
    auto terminal = start_past_the_splash(options);
    ASSERT_TRUE(terminal);
    if (c.inside_new) {
        take_step(*terminal, {"/new\rkw\r", ">> Enter answer:", false}, directory.path);
    }

    kill(terminal->child, c.number);

    if (c.number == SIGXFSZ) {
        // Ignored: the program goes on where it was.
        if (c.inside_new) {
            take_step(*terminal, {"ans\r", ">> OK."}, directory.path);
        }
        take_step(*terminal, {"hi\r", "Answer A"}, directory.path);
        terminal_send(*terminal, "/quit\r");
        EXPECT_EQ(terminal_wait_exit(*terminal, patience()), 0) << dump(*terminal);
        EXPECT_EQ(read_file(directory.file("quazzle.dat")),
                  datafile + (c.inside_new ? "ans|kw\n" : ""));
        return;
    }
    terminal_wait_exit(*terminal, patience());
    EXPECT_EQ(terminal->exit_signal, c.number) << "ended by " << sigabbrev_np(terminal->exit_signal)
                                               << ", status " << terminal->exit_status;
    EXPECT_TRUE(terminal_in_user_modes(*terminal));
    EXPECT_FALSE(terminal_wait_for_text(*terminal, "#do-it-yourself", std::chrono::milliseconds(0)))
        << "the program's screen is still shown" << dump(*terminal);
    EXPECT_EQ(read_file(directory.file("quazzle.dat")), datafile);
}

std::vector<signal_case> signal_cases() {
    std::vector<signal_case> cases;
    for (const int number : {SIGINT, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGTERM, SIGABRT,
                             SIGSEGV, SIGBUS, SIGFPE, SIGXFSZ}) {
        cases.push_back({number, false});
        cases.push_back({number, true});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Fullscreen, FatalSignal, testing::ValuesIn(signal_cases()),
                         [](const testing::TestParamInfo<signal_case>& sent) {
                             return std::string(sigabbrev_np(sent.param.number)) +
                                    (sent.param.inside_new ? "InsideNew" : "AtThePrompt");
                         });

}  // namespace
