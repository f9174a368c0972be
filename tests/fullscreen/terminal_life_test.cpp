// The full-screen program through what a terminal does to it: size changes, other output
// over its screen, a shell that dies inside /system, terminal types that cannot show a
// screen, and locales other than UTF-8.
#include <signal.h>
#include <termios.h>

#include <filesystem>
#include <string>

#include "fullscreen_session.h"

namespace {

using namespace session;
using namespace std::chrono_literals;

class TerminalLife : public Session {};

const std::string BOX(22, ' ');  // the splash box starts in column 23

// Every one of the 25 rows: those given, and blank ones.
screen_rows whole_screen(screen_rows rows) {
    for (int row = 1; row <= 25; ++row)
        rows.emplace(row, "");
    return rows;
}

const screen_rows SPLASH = whole_screen({
    {6, BOX + "Quazzle version 0.8l"},
    {7, BOX + "The do-it-yourself-offline IRC"},
    {11, BOX + "(c) 2026 The Quazzle developers"},
    {12, BOX + "Free software, MIT licence"},
    {17, BOX + "Press any key..."},
});

bool shows_too_small_notice(terminal_screen& terminal) {
    return terminal_wait_for_text(terminal,
                                  "The screen needs at least 80x24; this terminal is 60x20.");
}

// Smaller than the screen, then back: a notice meanwhile, then every row as it was, and
// the keys typed meanwhile (`kept`) taken once the screen is back.
void shrink_and_restore(terminal_screen& terminal, const screen_rows& rows,
                        const std::string& kept = "") {
    terminal_resize(terminal, 60, 20);
    EXPECT_TRUE(shows_too_small_notice(terminal)) << dump(terminal);
    terminal_send(terminal, kept);
    terminal_wait_until(
        terminal, [] { return false; }, 200ms);
    EXPECT_TRUE(shows_too_small_notice(terminal)) << dump(terminal);
    terminal_resize(terminal, 80, 25);
    EXPECT_TRUE(wait_for_rows(terminal, rows)) << dump(terminal);
}

TEST_F(TerminalLife, ResizeAtThePromptRepaintsEveryRowAndKeepsTheTypedLine) {
    auto terminal = start_talking();
    exchange(*terminal, "hi", {{22, "Hello there!"}});
    terminal_send(*terminal, "how");
    ASSERT_TRUE(wait_for_input(*terminal, ">how"));
    const screen_rows rows =
        whole_screen({{21, ">hi"}, {22, "Hello there!"}, {23, STATUS_BAR}, {24, ">how are"}});
    shrink_and_restore(*terminal, rows, " are");
    EXPECT_EQ(terminal_cursor(*terminal), (terminal_position{9, 24}));
    EXPECT_TRUE(terminal_cell_at(*terminal, 40, 23).blink);
    // Larger: the screen stays in the top-left corner (from too small, so that the repaint
    // is seen to come).
    terminal_resize(*terminal, 60, 20);
    EXPECT_TRUE(shows_too_small_notice(*terminal)) << dump(*terminal);
    terminal_resize(*terminal, 100, 30);
    EXPECT_TRUE(wait_for_rows(*terminal, rows)) << dump(*terminal);
    exchange(*terminal, " you", {{21, ">how are you"}, {22, "Fine, thanks."}, {26, ""}});
    quit(*terminal);
}

TEST_F(TerminalLife, ResizeInsideTheTeachingDialogueKeepsIt) {
    auto terminal = start_talking();
    terminal_send(*terminal, "/new\rk");
    ASSERT_TRUE(terminal_wait_for_text(*terminal, ">> Enter keywords: k")) << dump(*terminal);
    // A word typed while the notice shows is kept in the dialogue.
    shrink_and_restore(*terminal,
                       whole_screen({{21, ">> Quazzle. Add keywords and answer to datafile."},
                                     {22, ">> Enter keywords: kw"},
                                     {23, STATUS_BAR}}),
                       "w");
    terminal_send(*terminal, "x\rTaught.\r");
    ASSERT_TRUE(terminal_wait_for_text(*terminal, ">> OK.") && wait_for_input(*terminal))
        << dump(*terminal);
    exchange(*terminal, "kwx", {{22, "Taught."}});
    EXPECT_EQ(datafile(), "Hello there!|hi hello\nFine, thanks.|how are you\nTaught.|kwx\n");
    quit(*terminal);
}

TEST_F(TerminalLife, ResizeAndCtrlLAtTheSplashKeepItWaiting) {
    auto terminal = start();
    ASSERT_TRUE(terminal_wait_for_text(*terminal, "Press any key...")) << dump(*terminal);
    // Each repaint is seen to replace the notice, so that none comes late.
    terminal_resize(*terminal, 60, 20);
    EXPECT_TRUE(shows_too_small_notice(*terminal)) << dump(*terminal);
    terminal_resize(*terminal, 90, 28);
    EXPECT_TRUE(wait_for_rows(*terminal, SPLASH)) << dump(*terminal);
    // Ctrl-L repaints the splash, which keeps waiting.
    terminal_write_from_outside(*terminal, "\x1b[2J\x1b[1;1Hgarbage");
    ASSERT_TRUE(terminal_wait_for_text(*terminal, "garbage")) << dump(*terminal);
    terminal_send(*terminal, CTRL_L);
    EXPECT_TRUE(wait_for_rows(*terminal, SPLASH)) << dump(*terminal);
    terminal_resize(*terminal, 60, 20);
    EXPECT_TRUE(shows_too_small_notice(*terminal)) << dump(*terminal);
    terminal_resize(*terminal, 80, 25);
    EXPECT_TRUE(wait_for_rows(*terminal, SPLASH)) << dump(*terminal);
    EXPECT_FALSE(terminal_wait_for_text(*terminal, STATUS_BAR, 300ms)) << dump(*terminal);
    terminal_send(*terminal, "x");
    EXPECT_TRUE(wait_for_input(*terminal)) << dump(*terminal);
    quit(*terminal);
}

TEST_F(TerminalLife, CtrlLRepaintsOverWhatOthersWrote) {
    auto terminal = start_talking();
    exchange(*terminal, "hi", {{22, "Hello there!"}});
    terminal_send(*terminal, "half");
    ASSERT_TRUE(wait_for_input(*terminal, ">half"));
    terminal_write_from_outside(*terminal, "\x1b[2J\x1b[3;3Hgarbage\x1b[24;1Hmore garbage\r\n");
    ASSERT_TRUE(terminal_wait_for_text(*terminal, "more garbage")) << dump(*terminal);
    terminal_send(*terminal, CTRL_L);
    EXPECT_TRUE(wait_for_rows(
        *terminal,
        whole_screen({{21, ">hi"}, {22, "Hello there!"}, {23, STATUS_BAR}, {24, ">half"}})))
        << dump(*terminal);
    EXPECT_TRUE(wait_for_cursor(*terminal, {6, 24})) << dump(*terminal);
    exchange(*terminal, " hello", {{21, ">half hello"}});
    quit(*terminal);
}

// A shell killed inside /system keeps the terminal's foreground; the program takes it back,
// waits for keys without keeping a processor busy, and answers the next line.
TEST_F(TerminalLife, ShellKilledInsideSystemGivesTheTerminalBack) {
    auto terminal = start_talking();
    terminal_send(*terminal, "/system\r");
    ASSERT_TRUE(terminal_wait_for_text(*terminal, ">> Type exit to return...")) << dump(*terminal);
    terminal_send(*terminal, "kill -9 $$\r");
    ASSERT_TRUE(wait_for_input(*terminal, ">> Errorcode!=0. /bin/sh  not in path ?"))
        << dump(*terminal);
    const double before = processor_seconds(*terminal);
    const auto began = std::chrono::steady_clock::now();
    terminal_wait_until(
        *terminal, [] { return false; }, 1000ms);
    const double waited =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const double busy = processor_seconds(*terminal) - before;
    EXPECT_LT(busy, waited / 4) << busy << " s of processor in " << waited << " s";
    exchange(*terminal, "hi", {{21, ">hi"}, {22, "Hello there!"}});
    quit(*terminal);
}

// After /system the screen is drawn anew: a resize repaints it, and PgUp brings back the
// conversation from before the shell.
TEST_F(TerminalLife, AfterSystemTheScreenResizesAndTheConversationIsKept) {
    auto terminal = start_talking();
    exchange(*terminal, "hi", {{22, "Hello there!"}});
    terminal_send(*terminal, "/system\r");
    ASSERT_TRUE(terminal_wait_for_text(*terminal, ">> Type exit to return...")) << dump(*terminal);
    terminal_send(*terminal, "exit\r");
    ASSERT_TRUE(wait_for_input(*terminal)) << dump(*terminal);
    shrink_and_restore(*terminal, whole_screen({{23, STATUS_BAR}, {24, ">"}}));
    terminal_send(*terminal, PAGE_UP);
    EXPECT_TRUE(wait_for_rows(*terminal, {{1, ">hi"}, {2, "Hello there!"}, {3, ""}, {24, ">"}}))
        << dump(*terminal);
    exchange(*terminal, "how are you", {{20, ""}, {21, ">how are you"}, {22, "Fine, thanks."}});
    quit(*terminal);
}

bool terminal_in_normal_modes(const terminal_screen& terminal) {
    termios modes{};
    if (tcgetattr(terminal.master, &modes) != 0) return false;
    return (modes.c_lflag & ECHO) && (modes.c_lflag & ICANON) && (modes.c_oflag & OPOST);
}

// Each refusal goes to standard error only, and leaves the terminal as it was.
TEST_F(TerminalLife, TerminalThatCannotPlaceTheCursorIsRefusedOnStandardError) {
    struct refusal {
        const char* term;
        std::string message;
    };
    const refusal cases[] = {
        {"TERM=dumb", "Quazzle cannot place the cursor on TERM=dumb; try quazzle-portable."},
        {"TERM=no-such-terminal",
         "Quazzle does not know the terminal TERM=no-such-terminal; try quazzle-portable."},
        {"TERM=", "Quazzle needs TERM set to the terminal's type; try quazzle-portable."},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.term);
        terminal_options options;
        options.environment = {c.term};
        options.argv = {"/bin/sh", "-c", "exec \"$0\" 2>errors", QUAZZLE_PROGRAM};
        options.directory = directory.path.string();
        auto terminal = terminal_start(options);
        EXPECT_EQ(terminal_wait_exit(*terminal), 1);
        EXPECT_EQ(read_file(directory.file("errors")), c.message + "\n");
        EXPECT_EQ(terminal_row(*terminal, 1), "") << dump(*terminal);
        EXPECT_TRUE(terminal_in_normal_modes(*terminal));
    }
}

// The layout on rows 1-24 at 80x24 and 80x25, cell by cell: the splash, the status bar, the
// prompt, an exchange, /system and the end, whose closing line feed goes to the last row.
// TERM=linux has no screen of its own to go back to, so the end is seen.
TEST_F(TerminalLife, LayoutAt80By24And80By25) {
    for (const int rows : {24, 25}) {
        SCOPED_TRACE(std::to_string(rows) + " rows");
        terminal_options options;
        options.rows = rows;
        options.environment = {"TERM=linux"};
        auto terminal = start(options);
        screen_rows splash = SPLASH;
        splash.erase(26 - (25 - rows));  // only the rows the terminal has
        if (rows == 24) splash.erase(25);
        ASSERT_TRUE(wait_for_rows(*terminal, splash)) << dump(*terminal);
        EXPECT_TRUE(wait_for_cursor(*terminal, {23, 18})) << dump(*terminal);
        terminal_send(*terminal, "x");
        screen_rows talking;
        for (int row = 1; row <= rows; ++row)
            talking[row] = "";
        talking[23] = STATUS_BAR;
        talking[24] = ">";
        EXPECT_TRUE(wait_for_rows(*terminal, talking)) << dump(*terminal);
        for (int column = 1; column <= 80; ++column) {
            const terminal_cell cell = terminal_cell_at(*terminal, column, 23);
            EXPECT_TRUE(cell.blink && cell.foreground == 0 && cell.background == 7) << column;
        }
        EXPECT_TRUE(wait_for_cursor(*terminal, {2, 24})) << dump(*terminal);
        exchange(*terminal, "hi", {{21, ">hi"}, {22, "Hello there!"}, {23, STATUS_BAR}});
        // /system: the screen goes up a row for the shell, and comes back drawn anew.
        terminal_send(*terminal, "/system\r");
        ASSERT_TRUE(terminal_wait_for_text(*terminal, ">> Type exit to return..."))
            << dump(*terminal);
        // A row up for the closing line feed, one more for the message's own.
        EXPECT_EQ(terminal_row(*terminal, 21), STATUS_BAR) << dump(*terminal);
        EXPECT_EQ(terminal_row(*terminal, rows - 1), ">> Type exit to return...")
            << dump(*terminal);
        terminal_send(*terminal, "exit\r");
        EXPECT_TRUE(wait_for_rows(*terminal, talking) && wait_for_input(*terminal))
            << dump(*terminal);
        quit(*terminal);
        // The closing line feed on the last row: the status bar one row up, no row lost.
        EXPECT_EQ(terminal_row(*terminal, 22), STATUS_BAR) << dump(*terminal);
        EXPECT_EQ(terminal_row(*terminal, 23), "") << dump(*terminal);
        EXPECT_EQ(terminal_row(*terminal, 24), "") << dump(*terminal);
    }
}

// A line of wide characters whose echo reaches column 80 wraps without a blank row.
TEST_F(TerminalLife, WideCharactersWrapWithoutABlankRow) {
    auto terminal = start_talking();
    std::string wide;
    for (int i = 0; i < 40; ++i)
        wide += "\xE6\x97\xA5";  // U+65E5, two cells
    exchange(*terminal, wide,
             {{19, ">" + wide.substr(0, 39 * 3)}, {20, wide.substr(39 * 3)}, {21, FALLBACK_ROW}});
    quit(*terminal);
}

// Without colours the status bar is in reverse video (and blinks where the terminal can),
// and the colour warning stays on the splash until the key, besides standard error.
TEST_F(TerminalLife, TerminalWithoutColoursShowsTheStatusBarInReverseVideo) {
    const std::string warning =
        "Attention: A color terminal may be required to run this application !";
    struct mono_case {
        const char* term;
        bool blinks;  // the terminal's entry has blink
    };
    for (const auto& [term, blinks] : {mono_case{"TERM=xterm-mono", false}, {"TERM=vt100", true}}) {
        SCOPED_TRACE(term);
        terminal_options options;
        options.environment = {term};
        options.argv = {"/bin/sh", "-c", "exec \"$0\" 2>errors", QUAZZLE_PROGRAM};
        options.directory = directory.path.string();
        auto terminal = terminal_start(options);
        ASSERT_TRUE(terminal_wait_for_text(*terminal, "Press any key...")) << dump(*terminal);
        EXPECT_EQ(terminal_row(*terminal, 1), warning) << dump(*terminal);
        EXPECT_EQ(read_file(directory.file("errors")), warning + "\n");
        terminal_send(*terminal, "x");
        ASSERT_TRUE(wait_for_input(*terminal)) << dump(*terminal);
        EXPECT_EQ(terminal_row(*terminal, 1), "");
        for (int column = 1; column <= 80; ++column) {
            const terminal_cell cell = terminal_cell_at(*terminal, column, 23);
            EXPECT_TRUE(cell.reverse) << column;
            EXPECT_EQ(cell.blink, blinks) << column;
        }
        EXPECT_FALSE(terminal_cell_at(*terminal, 1, 24).reverse);
        exchange(*terminal, "hi", {{22, "Hello there!"}});
        EXPECT_FALSE(terminal_cell_at(*terminal, 1, 22).reverse);
        quit(*terminal);
    }
}

// Stopped from elsewhere and continued, the program paints its screen again by itself.
TEST_F(TerminalLife, ContinuedAfterAStopSignalRepaintsTheScreen) {
    auto terminal = start_talking();
    exchange(*terminal, "hi", {{22, "Hello there!"}});
    terminal_send(*terminal, "half");
    ASSERT_TRUE(wait_for_input(*terminal, ">half"));
    kill(terminal->child, SIGSTOP);
    terminal_write_from_outside(*terminal, "\x1b[2J\x1b[3;3Hgarbage\x1b[24;1Hmore garbage\r\n");
    ASSERT_TRUE(terminal_wait_for_text(*terminal, "more garbage")) << dump(*terminal);
    kill(terminal->child, SIGCONT);
    EXPECT_TRUE(wait_for_rows(
        *terminal,
        whole_screen({{21, ">hi"}, {22, "Hello there!"}, {23, STATUS_BAR}, {24, ">half"}})))
        << dump(*terminal);
    EXPECT_TRUE(wait_for_cursor(*terminal, {6, 24})) << dump(*terminal);
    exchange(*terminal, " hello", {{21, ">half hello"}});
    quit(*terminal);
}

// Ctrl-Z under a shell with job control: the job stops with the terminal in its own modes,
// and fg brings the screen back drawn.
TEST_F(TerminalLife, CtrlZSuspendsAndFgBringsTheScreenBack) {
    terminal_options options;
    options.argv = {"/bin/sh", "-i"};
    options.directory = directory.path.string();
    options.environment = {"PS1=$ ", "ENV="};
    auto terminal = terminal_start(options);
    ASSERT_TRUE(terminal_wait_for_text(*terminal, "$")) << dump(*terminal);
    terminal_send(*terminal, std::string("exec 2>/dev/null; ") + QUAZZLE_PROGRAM + "\r");
    ASSERT_TRUE(terminal_wait_for_text(*terminal, "Press any key...")) << dump(*terminal);
    terminal_send(*terminal, "x");
    ASSERT_TRUE(wait_for_input(*terminal)) << dump(*terminal);
    exchange(*terminal, "hi", {{22, "Hello there!"}});
    terminal_send(*terminal, "half\x1a");
    EXPECT_TRUE(terminal_wait_until(*terminal, [&] {
        return !terminal_wait_for_text(*terminal, STATUS_BAR, 0ms) &&
               terminal_in_normal_modes(*terminal);
    })) << dump(*terminal);
    terminal_send(*terminal, "fg\r");
    EXPECT_TRUE(wait_for_rows(
        *terminal,
        whole_screen({{21, ">hi"}, {22, "Hello there!"}, {23, STATUS_BAR}, {24, ">half"}})))
        << dump(*terminal);
    exchange(*terminal, " hello", {{21, ">half hello"}});
    terminal_send(*terminal, "/quit\r");
    ASSERT_TRUE(terminal_wait_for_text(*terminal, "$")) << dump(*terminal);
    terminal_send(*terminal, "exit\r");
    EXPECT_EQ(terminal_wait_exit(*terminal), 0) << dump(*terminal);
}

// A first run with a datafile that holds no entry and no banner says so in the
// conversation; a banner or an entry, and nothing is said.
TEST_F(TerminalLife, EmptyDatafileHintOnlyWithoutEntriesAndBanner) {
    struct hint_case {
        const char* name;
        const char* datafile;
        const char* banner;  // null: none
        bool hinted;
    };
    const hint_case cases[] = {
        {"an empty datafile", "", nullptr, true},
        {"lines without an entry", "no bar\n", nullptr, true},
        {"an entry", "A|a\n", nullptr, false},
        {"a banner", "", "Banner\n", false},
    };
    for (const hint_case& c : cases) {
        SCOPED_TRACE(c.name);
        write("quazzle.dat", c.datafile);
        std::filesystem::remove(directory.file("quazzle.ban"));
        if (c.banner) write("quazzle.ban", c.banner);
        auto terminal = start_talking();
        screen_rows rows = {{3, ""}, {23, STATUS_BAR}, {24, ">"}};
        rows[1] = c.hinted ? on_screen(EMPTY_DATAFILE_HINT_FIRST) : c.banner ? "Banner" : "";
        rows[2] = c.hinted ? on_screen(EMPTY_DATAFILE_HINT_SECOND) : "";
        EXPECT_TRUE(wait_for_rows(*terminal, rows)) << dump(*terminal);
        if (c.datafile[0] == 'A') {
            exchange(*terminal, "a", {{21, ">a"}, {22, "A"}});
        } else {
            exchange(*terminal, "a", {{20, ">a"}, {21, FALLBACK_ROW}});
        }
        quit(*terminal);
    }
}

// In the C locale the bytes of UTF-8 text show as "?" each, and are stored as typed.
TEST_F(TerminalLife, CLocaleShowsUtf8BytesReadably) {
    write("quazzle.dat",
          "\xC3\x87"
          "a va tr\xC3\xA8s bien|caf\xC3\xA9\n");
    terminal_options options;
    options.utf8 = false;
    auto terminal = start_talking(options);
    terminal_send(*terminal, "caf\xC3\xA9");
    EXPECT_TRUE(wait_for_input(*terminal, ">caf??")) << dump(*terminal);
    exchange(*terminal, "", {{21, ">caf??"}, {22, "??a va tr??s bien"}});
    terminal_send(*terminal, "/new\r");
    ASSERT_TRUE(terminal_wait_for_text(*terminal, ">> Enter keywords:")) << dump(*terminal);
    terminal_send(*terminal, "th\xC3\xA9\r\xC3\xA0 point\r");
    ASSERT_TRUE(terminal_wait_for_text(*terminal, ">> OK.") && wait_for_input(*terminal))
        << dump(*terminal);
    EXPECT_TRUE(terminal_wait_for_text(*terminal, ">> Enter answer: ?? point")) << dump(*terminal);
    EXPECT_EQ(datafile(),
              "\xC3\x87"
              "a va tr\xC3\xA8s bien|caf\xC3\xA9\n\xC3\xA0 point|th\xC3\xA9\n");
    quit(*terminal);
}

// 40 characters of two bytes each are 40 characters on the screen: no extra blank row.
TEST_F(TerminalLife, LongUtf8LineIsCountedInCharacters) {
    auto terminal = start_talking();
    exchange(*terminal, "hi", {{22, "Hello there!"}});
    std::string accents;
    for (int i = 0; i < 40; ++i)
        accents += "\xC3\xA9";
    exchange(*terminal, accents, {{19, "Hello there!"}, {20, ">" + accents}, {21, FALLBACK_ROW}});
    quit(*terminal);
}

}  // namespace
