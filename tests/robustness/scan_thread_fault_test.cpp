// A fault inside a scanning thread reaches the handler that gives the terminal back: the
// terminal's modes are those it had before the program, its own screen is back, and the
// program ends by the fault's signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "child_launch.h"
#include "temporary_directory.h"
#include "terminal_screen.h"

namespace {

struct fault_case {
    const char* name;  // the fault scan_thread_fault raises
    int number;        // the signal it brings
};

void PrintTo(const fault_case& c, std::ostream* out) {
    *out << c.name;
}

class ScanThreadFault : public testing::TestWithParam<fault_case> {};

TEST_P(ScanThreadFault, RestoresTheTerminalAndEndsByTheSignal) {
    const fault_case& c = GetParam();
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    temporary_directory directory;
    terminal_options options;
    options.argv = wrapped_command(SCAN_THREAD_FAULT, {c.name});
    options.directory = directory.path.string();
    auto terminal = terminal_start(options);
    if (terminal_wait_exit(*terminal) == 77) GTEST_SKIP() << "cannot raise " << c.name << " here";
    EXPECT_EQ(terminal->exit_signal, c.number) << "ended by " << sigabbrev_np(terminal->exit_signal)
                                               << ", status " << terminal->exit_status;
    EXPECT_TRUE(terminal_in_user_modes(*terminal));
    EXPECT_FALSE(terminal_wait_for_text(*terminal, "Scanning", std::chrono::milliseconds(0)))
        << "the program's screen is still shown\n"
        << terminal_dump(*terminal);
}

std::vector<fault_case> fault_cases() {
    std::vector<fault_case> cases{
        {"segv", SIGSEGV},
        {"bus", SIGBUS},
        // The handler for reads past a shortened datafile's end hands every other fault
        // on, whether it was put in before the terminal's handler or after it.
        {"bus-mapped-before", SIGBUS},
        {"bus-mapped-after", SIGBUS},
        {"abrt", SIGABRT},
        {"sys", SIGSYS}};
#if defined(__x86_64__) || defined(__i386__)
    cases.insert(cases.end(), {{"fpe", SIGFPE}, {"ill", SIGILL}, {"trap", SIGTRAP}});
#endif
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Fault, ScanThreadFault, testing::ValuesIn(fault_cases()),
                         [](const testing::TestParamInfo<fault_case>& c) {
                             std::string name = c.param.name;
                             std::erase(name, '-');
                             return name;
                         });

}  // namespace
