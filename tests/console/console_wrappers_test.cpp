// The 16-bit console wrappers on a real terminal, and where the auxiliary services live.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "temporary_directory.h"
#include "terminal_screen.h"

namespace {

namespace fs = std::filesystem;

// Runs a probe program that calls the 16-bit wrappers in a real terminal, and checks the lines it
// leaves in a report file, or the screen while it waits for a key. The fixture turns a list of
// commands into the probe's arguments, and the report is read back once the probe has ended. A
// separate test lists the symbols of two built programs to see which of them carries the port and
// ui services.
struct probe_run {
    int status;
    std::string report;
};

class ConsoleWrappers : public testing::Test {
protected:
    temporary_directory directory;
    // Built from directory, so it must be declared after it: members are initialised in the order
    // of their declaration.
    fs::path report_file = directory.file("report");

    void SetUp() override { write_file(report_file, ""); }

    std::unique_ptr<terminal_screen> start(const std::vector<std::string>& commands) {
        terminal_options options;
        options.argv = {CONSOLE_WRAPPERS_PROBE, report_file.string()};
        options.argv.insert(options.argv.end(), commands.begin(), commands.end());
        return terminal_start(options);
    }

    // Call it after the probe has exited: its lines go through a buffered stream that is closed
    // only at its end.
    std::string report() {
        std::ifstream in(report_file);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(ConsoleWrappers, SixteenBitArgumentsArriveWidenedWithTheirSign) {
    struct wrapper_case {
        std::vector<std::string> commands;
        std::string report;
    };
    // 65535 is the bit pattern of -1, and 65280 (0xFF00) that of -256. A goto to column -1 is
    // ignored, so the cursor stays at 5,3. The sizes count both edges: 60 - 23 + 1 = 38 and 19 - 6
    // + 1 = 14.
    const wrapper_case cases[] = {
        {{"fg", "65535"}, "fg=-1\n"},
        {{"fg", "32768"}, "fg=-32768\n"},
        {{"fg", "32767"}, "fg=32767\n"},
        {{"fg", "15", "fg", "0"}, "fg=15\nfg=0\n"},
        {{"bg", "65535"}, "bg=-1\n"},
        {{"bg", "65280"}, "bg=-256\n"},
        {{"bg", "15"}, "bg=15\n"},
        {{"goto", "1", "24"}, "cursor=1,24\n"},
        {{"goto", "5", "3", "goto", "65535", "1"}, "cursor=5,3\ncursor=5,3\n"},
        {{"window", "23", "6", "60", "19"}, "info=23,6,60,19,38,14,1,1\n"},
        {{"window", "1", "24", "80", "25"}, "info=1,24,80,25,80,2,1,1\n"},
        // Left -1 makes a window curses refuses: nothing changes.
        {{"window", "23", "6", "60", "19", "window", "65535", "1", "80", "25"},
         "info=23,6,60,19,38,14,1,1\ninfo=23,6,60,19,38,14,1,1\n"},
    };
    for (const wrapper_case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.commands));
        auto terminal = start(c.commands);
        ASSERT_EQ(terminal_wait_exit(*terminal), 0) << terminal_dump(*terminal);
        EXPECT_EQ(report(), c.report);
    }
}

TEST_F(ConsoleWrappers, ClearWindowBlanksTheCurrentWindowOnly) {
    auto terminal =
        start({"write", "outside the window", "window", "1", "3", "80", "6", "write",
               "inside 1\ninside 2\ninside 3", "clear", "write", "after clear", "wait"});
    // The final wait command holds the probe here, so the screen can be read before the console
    // ends; the key sent below releases it.
    ASSERT_TRUE(terminal_wait_for_text(*terminal, "after clear")) << terminal_dump(*terminal);
    EXPECT_EQ(terminal_row(*terminal, 1), "outside the window");
    EXPECT_EQ(terminal_row(*terminal, 3), "after clear");
    EXPECT_EQ(terminal_row(*terminal, 4), "");
    EXPECT_EQ(terminal_row(*terminal, 5), "");
    EXPECT_EQ(terminal_row(*terminal, 23), "");  // no status bar
    terminal_send(*terminal, "x");
    EXPECT_EQ(terminal_wait_exit(*terminal), 0);
    // Only window and clear report a line; write and wait add none.
    EXPECT_EQ(report(), "info=1,3,80,6,80,4,1,1\ncursor=1,1\n");
}

// -C prints names with their parameter types, where std::int16_t shows as short. If nm cannot be
// started the result is empty, and the caller's search for main then fails.
std::string defined_symbols(const char* program) {
    const std::string command = std::string("nm -C --defined-only '") + program + "'";
    std::FILE* listing = popen(command.c_str(), "r");
    if (!listing) return "";
    std::string symbols;
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, listing)) > 0)
        symbols.append(chunk, got);
    pclose(listing);
    return symbols;
}

// Nothing in the full-screen program calls these services, yet it carries them; the
// portable program has none of them.
TEST(AuxiliaryServices, LiveInTheFullScreenProgramOnly) {
    const std::string fullscreen = defined_symbols(QUAZZLE_PROGRAM);
    const std::string portable = defined_symbols(QUAZZLE_PORTABLE_PROGRAM);
    ASSERT_NE(fullscreen.find("main"), std::string::npos) << "nm could not read the programs";
    for (const char* service :
         {"port_read_byte(int)", "port_read_word(int)", "port_read_long(int)",
          "port_write_byte(int, long)", "port_write_word(int, long)", "port_write_long(int, long)",
          "ui_goto(short, short)", "ui_clear_window()", "ui_set_foreground(short)",
          "ui_set_background(short)", "ui_set_window(short, short, short, short)"}) {
        SCOPED_TRACE(service);
        EXPECT_NE(fullscreen.find(service), std::string::npos);
        EXPECT_EQ(portable.find(service), std::string::npos);
    }
}

}  // namespace
