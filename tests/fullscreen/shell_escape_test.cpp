// /system with a shell that does what shells do: stops itself, and is left running when the
// program is ended by a signal.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "fullscreen_session.h"

namespace {

using namespace session;
using namespace std::chrono_literals;

class ShellEscape : public Session {};

// /system typed, and the shell's greeting shown.
bool enter_the_shell(terminal_screen& terminal) {
    terminal_send(terminal, "/system\r");
    return terminal_wait_for_text(terminal, ">> Type exit to return...");
}

// A stopped shell is continued and keeps the terminal: it runs what is typed next, and
// `exit` returns to the conversation.
TEST_F(ShellEscape, StoppedShellIsContinuedAndExitReturns) {
    auto terminal = start_talking();
    ASSERT_TRUE(enter_the_shell(*terminal)) << dump(*terminal);
    terminal_send(*terminal, "kill -STOP $$\r");
    // The arithmetic shows the shell ran the line, not just the terminal's echo of it.
    terminal_send(*terminal, "echo continued $((40 + 2))\r");
    EXPECT_TRUE(terminal_wait_for_text(*terminal, "continued 42")) << dump(*terminal);
    terminal_send(*terminal, "exit\r");
    ASSERT_TRUE(wait_for_input(*terminal)) << dump(*terminal);
    exchange(*terminal, "hi", {{21, ">hi"}, {22, "Hello there!"}});
    quit(*terminal);
}

// The program ignores hang-ups for itself (a closed terminal ends its input instead); the
// shell gets them as any shell does, and ends by one.
TEST_F(ShellEscape, ShellEndsByAHangUp) {
    auto terminal = start_talking();
    ASSERT_TRUE(enter_the_shell(*terminal)) << dump(*terminal);
    terminal_send(*terminal, "kill -HUP $$\r");
    ASSERT_TRUE(wait_for_input(*terminal, ">> Errorcode!=0. /bin/sh  not in path ?"))
        << dump(*terminal);
    exchange(*terminal, "hi", {{21, ">hi"}, {22, "Hello there!"}});
    quit(*terminal);
}

// The shell's process id, as the shell wrote it on the screen.
bool read_shell_id(terminal_screen& terminal, pid_t& shell) {
    const std::regex id("shell ([0-9]+)$");
    return terminal_wait_until(terminal, [&] {
        for (int row = 1; row <= 25; ++row) {
            std::smatch found;
            const std::string text = terminal_row(terminal, row);
            if (!std::regex_search(text, found, id)) continue;
            shell = std::stoi(found[1]);
            return true;
        }
        return false;
    });
}

// The process's parent, 0 when it is gone.
pid_t parent_of(pid_t process) {
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string id, name, state;
    pid_t parent = 0;
    stat >> id >> name >> state >> parent;
    return parent;
}

// A child of the process, 0 when it has none.
pid_t child_of(pid_t parent) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (parent_of(std::stoi(name)) == parent) return std::stoi(name);
    }
    return 0;
}

// Whether the process has ended: gone, or ended and not yet reaped.
bool process_ended(pid_t process) {
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string id, name, state;
    if (!(stat >> id >> name >> state)) return true;
    return state == "Z" || state == "X";
}

class ShellEscapeEndedBySignal : public ShellEscape, public testing::WithParamInterface<int> {};

// A signal that ends the program while the shell runs ends the shell too, and the terminal
// goes back to whoever started the program, in its modes, ready to read the next line. The
// program runs under a shell of the test's, as under a user's: were it the session's
// leader, its end would hang up the terminal and take the shell with it.
TEST_P(ShellEscapeEndedBySignal, LeavesNoShellBehind) {
    const int signal_number = GetParam();
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    terminal_options options;
    options.argv = {"/bin/sh", "-c",
                    "\"$0\"; echo Quazzle ended.; read line; echo \"Got $line.\"; exec sleep 60",
                    QUAZZLE_PROGRAM};
    options.directory = directory.path.string();
    auto terminal = terminal_start(options);
    ASSERT_TRUE(terminal_wait_for_text(*terminal, "Press any key...")) << dump(*terminal);
    terminal_send(*terminal, "x");
    ASSERT_TRUE(wait_for_input(*terminal)) << dump(*terminal);
    ASSERT_TRUE(enter_the_shell(*terminal)) << dump(*terminal);
    terminal_send(*terminal, "echo shell $$\r");
    pid_t shell = 0;
    ASSERT_TRUE(read_shell_id(*terminal, shell)) << dump(*terminal);
    const pid_t program = child_of(terminal->child);  // the test's shell runs only the program
    ASSERT_GT(program, 0);

    kill(program, signal_number);

    ASSERT_TRUE(terminal_wait_for_text(*terminal, "Quazzle ended.")) << dump(*terminal);
    EXPECT_TRUE(terminal_wait_until(*terminal, [&] { return process_ended(shell); }))
        << "the shell still runs" << dump(*terminal);
    EXPECT_TRUE(terminal_in_user_modes(*terminal));
    EXPECT_EQ(tcgetpgrp(terminal->master), terminal->child) << "the terminal's foreground";
    terminal_send(*terminal, "next\r");
    EXPECT_TRUE(terminal_wait_for_text(*terminal, "Got next.")) << dump(*terminal);
}

INSTANTIATE_TEST_SUITE_P(Fullscreen, ShellEscapeEndedBySignal,
                         testing::Values(SIGTERM, SIGINT, SIGQUIT),
                         [](const testing::TestParamInfo<int>& sent) {
                             return std::string(sigabbrev_np(sent.param));
                         });

}  // namespace
