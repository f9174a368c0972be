// Starts of the full-screen program that cannot give a conversation, on a real
// pseudo-terminal: standard output that is no terminal, a datafile that cannot be opened.
// A new refused start joins refused_starts.
#include <gtest/gtest.h>

#include "hostile_fullscreen.h"

namespace {

// Starts that cannot give a conversation: a clear message on the terminal, status 1, and no
// file in the directory changed.
struct refused_start {
    std::string name;
    std::vector<std::string> argv;
    bool unprivileged;  // run as UNPRIVILEGED, so that file permissions hold for root too
    void (*prepare)(const fs::path&);
    std::string message;
    bool splash_first = false;  // the message follows the splash and its key
    std::string reason{};       // the line on standard error that says why, if any
};

std::ostream& operator<<(std::ostream& out, const refused_start& c) {
    return out << c.name;
}

// The program started by a shell that first points its standard output elsewhere.
std::vector<std::string> with_output(const std::string& redirection) {
    return {"/bin/sh", "-c", "exec \"$0\" " + redirection, PROGRAM};
}

const std::string NO_TERMINAL =
    "Quazzle needs a terminal on standard output; try quazzle-portable.";

std::vector<refused_start> refused_starts() {
    return {
        {"StandardOutputClosed", with_output(">&-"), false, nullptr, NO_TERMINAL},
        {"StandardOutputFull", with_output(">/dev/full"), false, nullptr, NO_TERMINAL},
        {"ReadOnlyDatafile", command(), true,
         [](const fs::path& d) { fs::permissions(d / "quazzle.dat", fs::perms(0444)); },
         on_screen(START_REFUSED), true, "quazzle: quazzle.dat: Permission denied"},
    };
}

class RefusedStart : public testing::TestWithParam<refused_start> {};

TEST_P(RefusedStart, SaysWhyAndEndsWithStatus1) {
    const refused_start& c = GetParam();
    temporary_directory directory;
    write_file(directory.file("quazzle.dat"), "A|hi\n");
    if (c.prepare) c.prepare(directory.path);
    const directory_contents before = snapshot(directory.path);
    temporary_directory program_directory;
    terminal_options options;
    options.argv = c.argv;
    if (c.unprivileged && !run_unprivileged(options, program_directory, directory.path)) {
        GTEST_SKIP() << "cannot switch to uid " << UNPRIVILEGED;
    }
    options.directory = directory.path.string();
    auto terminal = terminal_start(options);
    if (c.splash_first) {
        ASSERT_TRUE(terminal_wait_for_text(*terminal, "Press any key...", patience()))
            << dump(*terminal);
        terminal_send(*terminal, "x");
    }
    EXPECT_TRUE(terminal_wait_for_text(*terminal, c.message, patience())) << dump(*terminal);
    if (!c.reason.empty()) {
        EXPECT_TRUE(terminal_wait_for_text(*terminal, c.reason, patience())) << dump(*terminal);
    }
    EXPECT_EQ(terminal_wait_exit(*terminal, patience()), 1) << dump(*terminal);
    expect_same_files(snapshot(directory.path), before);
}

INSTANTIATE_TEST_SUITE_P(Fullscreen, RefusedStart, testing::ValuesIn(refused_starts()),
                         [](const testing::TestParamInfo<refused_start>& started) {
                             return started.param.name;
                         });

}  // namespace
