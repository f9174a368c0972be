// The input line of the full-screen program: always visible, edited as in a terminal,
// with the lines typed earlier a key away, and the conversation's scrollback.
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "fullscreen_session.h"

namespace {

using namespace session;

class InputLine : public Session {};

// A line longer than the row scrolls sideways: the row shows the part that ends at the
// cursor, and after erasing, as much of what is left as fits.
TEST_F(InputLine, LongLineStaysVisibleWhileTypedAndErased) {
    auto terminal = start_talking();
    std::string typed;
    for (int i = 0; i < 100; ++i)
        typed += static_cast<char>('0' + i % 10);
    terminal_send(*terminal, typed);
    for (int erased = 0; erased <= 30; ++erased) {
        SCOPED_TRACE(erased);
        if (erased > 0) terminal_send(*terminal, BACKSPACE);
        const std::string line = ">" + typed.substr(0, typed.size() - erased);
        const std::size_t offset = line.size() + 1 > 80 ? line.size() + 1 - 80 : 0;
        const terminal_position cursor{static_cast<int>(line.size() - offset) + 1, 24};
        EXPECT_TRUE(terminal_wait_until(*terminal, [&] {
            return terminal_row(*terminal, 24) == line.substr(offset) &&
                   terminal_cursor(*terminal) == cursor;
        })) << dump(*terminal);
    }
    exchange(*terminal, "", {{20, ">" + typed.substr(0, 70)}});
    quit(*terminal);
}

struct editing_case {
    const char* name;
    std::string keys;  // typed before Return
    std::string sent;  // the line the program then answers
};

TEST_F(InputLine, EditingKeysChangeTheLineSent) {
    const editing_case cases[] = {
        {"Left and typing inserts", "abc" + LEFT + LEFT + "X", "aXbc"},
        {"Right stops at the end", "ab" + RIGHT + RIGHT + "c", "abc"},
        {"Home", "bcd" + HOME + "a", "abcd"},
        {"Ctrl-A", "cde" + CTRL_A + "b", "bcde"},
        {"End", "efg" + HOME + END + "h", "efgh"},
        {"Ctrl-E", "ghi" + CTRL_A + CTRL_E + "j", "ghij"},
        {"Delete at the cursor", "klmn" + LEFT + LEFT + DELETE, "kln"},
        {"Backspace before the cursor", "opqr" + LEFT + LEFT + BACKSPACE, "oqr"},
        {"Ctrl-W erases the word before the cursor", "one two three" + CTRL_W + "four",
         "one two four"},
        {"Ctrl-W erases the blanks and then the word", "five six  " + CTRL_W + "seven",
         "five seven"},
        {"Ctrl-K erases to the end", "eight nine" + LEFT + LEFT + LEFT + LEFT + CTRL_K + "ten",
         "eight ten"},
        {"Ctrl-U erases the line", "gone" + CTRL_U + "kept", "kept"},
        {"Return sends the whole line from anywhere", "whole line" + HOME + RIGHT, "whole line"},
        {"A UTF-8 character is one step", "h\xC3\xA9llo" + LEFT + LEFT + LEFT + BACKSPACE + "a",
         "hallo"},
        {"Ctrl-L is not put into the line", "sh" + CTRL_L + "own", "shown"},
    };
    auto terminal = start_talking();
    for (const editing_case& c : cases) {
        SCOPED_TRACE(c.name);
        terminal_send(*terminal, c.keys + "\r");
        EXPECT_TRUE(terminal_wait_until(*terminal, [&] {
            for (int row = 1; row <= 22; ++row) {
                if (terminal_row(*terminal, row) == ">" + c.sent) return true;
            }
            return false;
        })) << dump(*terminal);
        EXPECT_TRUE(wait_for_input(*terminal)) << dump(*terminal);
    }
    quit(*terminal);
}

// The line sent appears as the echo on some row of the conversation.
bool shows_echo(terminal_screen& terminal, const std::string& sent) {
    return terminal_wait_until(terminal, [&] {
        for (int row = 1; row <= 22; ++row) {
            if (terminal_row(terminal, row) == ">" + sent) return true;
        }
        return false;
    });
}

// What the usual terminals send for the cursor and editing keys works whatever TERM says;
// what nothing binds is dropped whole.
TEST_F(InputLine, KeySequencesOfTheUsualTerminalsWorkUnderEveryTerm) {
    const editing_case cases[] = {
        {"Home as tmux and the Linux console send it", "yped\x1b[1~t", "typed"},
        {"Home as rxvt sends it", "ome\x1b[7~h", "home"},
        {"Home in cursor mode", "ouse\x1b[Hh", "house"},
        {"Home in application mode", "ead\x1bOHh", "head"},
        {"End as tmux sends it", "en\x1b[1~\x1b[4~d", "end"},
        {"End as rxvt sends it", "fin\x1b[7~\x1b[8~e", "fine"},
        {"End in cursor mode", "ta\x1b[H\x1b[Fil", "tail"},
        {"End in application mode", "ta\x1bOH\x1bOFg", "tag"},
        {"Delete", "dxone" + HOME + RIGHT + "\x1b[3~", "done"},
        {"Insert does nothing", "in\x1b[2~s", "ins"},
        {"Arrows in cursor mode", "ac\x1b[Db\x1b[Cd", "abcd"},
        {"Arrows in application mode", "ac\x1bODb\x1bOCd", "abcd"},
        {"Ctrl-Left and Ctrl-Right as xterm sends them", "one three\x1b[1;5Dtwo \x1b[1;5C!",
         "one two three!"},
        {"Ctrl-Left as PuTTY and screen send it", "b c\x1b[5Da ", "b a c"},
        {"Ctrl-Left as rxvt sends it", "y z\x1bOdx ", "y x z"},
        {"Alt-Left", "n o\x1b[1;3Dm ", "n m o"},
        {"Alt-b and Alt-f",
         "red blue\x1b"
         "b\x1b"
         "bgreen \x1b"
         "f\x1b"
         "f!",
         "green red blue!"},
        {"Alt-Backspace erases the word before the cursor",
         "keep this\x1b\x7f"
         "that",
         "keep that"},
        {"Alt-d erases the word after the cursor",
         "drop word" + HOME +
             "\x1b"
             "d"
             "kept",
         "kept word"},
        {"An unknown CSI sequence is dropped whole", "a\x1b[99~b\x1b[1;7Zc\x1b[200;1;2qd", "abcd"},
        {"An unknown SS3 sequence is dropped whole", "e\x1bOPf\x1bOxg", "efg"},
        {"A function key of the Linux console is dropped whole", "h\x1b[[Ai", "hi"},
        {"An unbound Alt key is dropped whole", "j\x1bzk\x1b\xC3\xA9l", "jkl"},
        {"Escape before a control key leaves the key", "m\x1b" + CTRL_A + "n", "nm"},
    };
    for (const char* term :
         {"TERM=xterm-256color", "TERM=screen-256color", "TERM=linux", "TERM=vt100"}) {
        SCOPED_TRACE(term);
        terminal_options options;
        options.environment = {term};
        auto terminal = start_talking(options);
        for (const editing_case& c : cases) {
            SCOPED_TRACE(c.name);
            terminal_send(*terminal, c.keys + "\r");
            EXPECT_TRUE(shows_echo(*terminal, c.sent)) << dump(*terminal);
            EXPECT_TRUE(wait_for_input(*terminal)) << dump(*terminal);
        }
        // Escape alone, typed as a person types it, is not put into the line.
        terminal_send(*terminal, "o");
        terminal_wait_until(
            *terminal, [] { return false; }, std::chrono::milliseconds(50));
        terminal_send(*terminal, "\x1b");
        terminal_wait_until(
            *terminal, [] { return false; }, std::chrono::milliseconds(300));
        terminal_send(*terminal, "p\r");
        EXPECT_TRUE(shows_echo(*terminal, "op")) << dump(*terminal);
        quit(*terminal);
    }
}

// Control keys with no role ring the bell and go nowhere; Ctrl-C throws the line away.
TEST_F(InputLine, ControlKeysAreNotPutIntoTheLine) {
    const editing_case cases[] = {
        {"Tab away from a command", "a\tb", "ab"},
        {"Ctrl-R, Ctrl-\\, Ctrl-O, Ctrl-T, Ctrl-G",
         "c\x12\x1c\x0f\x14\x07"
         "d",
         "cd"},
        {"Ctrl-B and Ctrl-F move",
         "eg\x02"
         "f\x06h",
         "efgh"},
        {"Ctrl-D deletes at the cursor", "ixj" + LEFT + LEFT + "\x04", "ij"},
        {"Ctrl-C throws the line away", "thrown away\x03kl", "kl"},
    };
    auto terminal = start_talking();
    for (const editing_case& c : cases) {
        SCOPED_TRACE(c.name);
        const int bells = terminal->bells;
        terminal_send(*terminal, c.keys + "\r");
        EXPECT_TRUE(shows_echo(*terminal, c.sent)) << dump(*terminal);
        EXPECT_TRUE(wait_for_input(*terminal)) << dump(*terminal);
        if (c.keys.find('\t') != std::string::npos || c.keys.find('\x12') != std::string::npos) {
            EXPECT_GT(terminal->bells, bells);
        }
    }
    // Ctrl-C on its own sends nothing: the conversation does not move.
    exchange(*terminal, "hi", {{21, ">hi"}, {22, "Hello there!"}});
    terminal_send(*terminal, "half");
    ASSERT_TRUE(wait_for_input(*terminal, ">half"));
    terminal_send(*terminal, "\x03");
    EXPECT_TRUE(wait_for_input(*terminal)) << dump(*terminal);
    exchange(*terminal, "hello", {{18, ""}, {19, ">hi"}, {20, "Hello there!"}, {21, ">hello"}});
    quit(*terminal);
}

// Ctrl-C at a question of /new is an empty reply, which cancels; Ctrl-D on an empty line
// ends the input as the end of the input does, at the prompt or in the dialogue.
TEST_F(InputLine, CtrlCCancelsTheDialogueAndCtrlDEndsTheInput) {
    auto terminal = start_talking();
    terminal_send(*terminal, "/new\r");
    ASSERT_TRUE(terminal_wait_for_text(*terminal, ">> Enter keywords:")) << dump(*terminal);
    terminal_send(*terminal, "some keywords\x03");
    EXPECT_TRUE(wait_for_rows(*terminal, {{20, ">> Enter keywords:"}, {21, ">> Canceled."}}) &&
                wait_for_input(*terminal))
        << dump(*terminal);
    terminal_send(*terminal, "/new\rkeys\r");
    ASSERT_TRUE(terminal_wait_for_text(*terminal, ">> Enter answer:")) << dump(*terminal);
    terminal_send(*terminal, "an answer\x03");
    EXPECT_TRUE(wait_for_rows(*terminal, {{20, ">> Enter answer:"}, {21, ">> Canceled."}}) &&
                wait_for_input(*terminal))
        << dump(*terminal);
    EXPECT_EQ(datafile(), "Hello there!|hi hello\nFine, thanks.|how are you\n");

    terminal_send(*terminal, "/new\r\x04");
    EXPECT_EQ(terminal_wait_exit(*terminal), 0) << dump(*terminal);
    EXPECT_EQ(datafile(), "Hello there!|hi hello\nFine, thanks.|how are you\n");

    auto second = start_talking();
    terminal_send(*second, "\x04");
    EXPECT_EQ(terminal_wait_exit(*second), 0) << dump(*second);
}

// Tab at a first word that begins with "/" completes the command's name from the command
// table; a second Tab lists what it could be.
TEST_F(InputLine, TabCompletesCommandNames) {
    auto terminal = start_talking();
    // A single completion ends with a blank: the cursor stands after it.
    auto completed = [&](const std::string& line) {
        return wait_for_input(*terminal, line) &&
               terminal_cursor(*terminal) ==
                   terminal_position{static_cast<int>(line.size()) + 2, 24};
    };
    terminal_send(*terminal, "/q\t");
    EXPECT_TRUE(completed(">/quit")) << dump(*terminal);
    terminal_send(*terminal, CTRL_U + "/de\t");
    EXPECT_TRUE(completed(">/debug")) << dump(*terminal);
    exchange(*terminal, "", {{21, ">> Debug mode is now: ON"}});
    terminal_send(*terminal, "/\t\t");
    EXPECT_TRUE(
        wait_for_rows(*terminal,
                      {{19, ">> Debug mode is now: ON"},
                       {20, ""},
                       {21, ">> /quit /new /debug /system /file /clear /help /join /msg"},
                       {22, ""},
                       {24, ">/"}}) &&
        terminal_wait_until(*terminal,
                            [&] {
                                return terminal_cursor(*terminal) == terminal_position{3, 24};
                            }))
        << dump(*terminal);
    terminal_send(*terminal, "c\t");
    EXPECT_TRUE(completed(">/clear")) << dump(*terminal);
    // Not in the first word, or a word without "/": not completed, nothing inserted.
    terminal_send(*terminal, CTRL_U + "/x\t" + CTRL_U + "hi /q\t" + CTRL_U + "he\t");
    EXPECT_TRUE(wait_for_input(*terminal, ">he")) << dump(*terminal);
    terminal_send(*terminal, CTRL_U + "/fi\tname.dat");
    exchange(*terminal, "", {{21, ">> Now accessing 'name.dat'."}});
    quit(*terminal);
}

// A combining mark joins the character before it: one cell, one cursor step, erased with it.
TEST_F(InputLine, CombiningMarksJoinTheCharacterBefore) {
    const std::string accent = "\xCC\x81";  // U+0301
    auto terminal = start_talking();
    terminal_send(*terminal, "cafe" + accent);
    EXPECT_TRUE(wait_for_input(*terminal, ">cafe" + accent)) << dump(*terminal);
    EXPECT_TRUE(wait_for_cursor(*terminal, {6, 24})) << dump(*terminal);
    EXPECT_EQ(terminal_cell_at(*terminal, 5, 24).text, "e" + accent);
    terminal_send(*terminal, LEFT);
    EXPECT_TRUE(terminal_wait_until(*terminal, [&] {
        return terminal_cursor(*terminal) == terminal_position{5, 24};
    })) << dump(*terminal);
    terminal_send(*terminal, "s" + END + BACKSPACE);
    EXPECT_TRUE(wait_for_input(*terminal, ">cafs")) << dump(*terminal);
    terminal_send(*terminal, "e" + accent + " au lait");
    exchange(*terminal, "", {{20, ">cafse" + accent + " au lait"}, {21, FALLBACK_ROW}});
    EXPECT_EQ(terminal_cell_at(*terminal, 6, 20).text, "e" + accent);
    quit(*terminal);
}

TEST_F(InputLine, UpAndDownRecallTheLinesTypedEarlier) {
    auto terminal = start_talking();
    exchange(*terminal, "hi", {{22, "Hello there!"}});
    exchange(*terminal, "/debug", {{21, ">> Debug mode is now: ON"}});
    exchange(*terminal, "/debug", {{21, ">> Debug mode is now: OFF"}});  // kept once
    exchange(*terminal, "how are you", {{22, "Fine, thanks."}});
    const std::vector<std::pair<std::string, std::string>> steps = {
        {UP, ">how are you"}, {UP, ">/debug"},        {UP, ">hi"}, {UP, ">hi"},
        {DOWN, ">/debug"},    {DOWN, ">how are you"}, {DOWN, ">"}, {DOWN, ">"},
        {UP, ">how are you"}, {UP + UP, ">hi"},
    };
    for (const auto& [keys, shown] : steps) {
        terminal_send(*terminal, keys);
        EXPECT_TRUE(wait_for_input(*terminal, shown)) << shown << dump(*terminal);
    }
    // A recalled line is edited like any other before it is sent.
    exchange(*terminal, " hello", {{21, ">hi hello"}, {22, "Hello there!"}});
    terminal_send(*terminal, UP);
    EXPECT_TRUE(wait_for_input(*terminal, ">hi hello")) << dump(*terminal);
    terminal_send(*terminal, CTRL_U);
    quit(*terminal);
}

// Up keeps the line being typed, Down brings it back, and edits to recalled lines stay
// until Return.
TEST_F(InputLine, HistoryKeepsTheDraftAndTheEditsUntilReturn) {
    auto terminal = start_talking();
    exchange(*terminal, "hi", {{22, "Hello there!"}});
    exchange(*terminal, "how are you", {{22, "Fine, thanks."}});
    terminal_send(*terminal, "half typed");
    const std::vector<std::pair<std::string, std::string>> steps = {
        {UP, ">how are you"},      {DOWN, ">half typed"},  {UP + UP, ">hi"},
        {" there", ">hi there"},   {DOWN, ">how are you"}, {CTRL_U + "changed", ">changed"},
        {UP, ">hi there"},         {DOWN, ">changed"},     {DOWN, ">half typed"},
        {"\x10\x10", ">hi there"},  // Ctrl-P
        {"\x0e", ">changed"},       // Ctrl-N
    };
    for (const auto& [keys, shown] : steps) {
        terminal_send(*terminal, keys);
        EXPECT_TRUE(wait_for_input(*terminal, shown)) << shown << dump(*terminal);
    }
    exchange(*terminal, "", {{20, ">changed"}, {21, FALLBACK_ROW}});
    // After Return the lines are as they were sent, and the draft is gone.
    const std::vector<std::pair<std::string, std::string>> after = {
        {UP, ">changed"}, {UP, ">how are you"}, {UP, ">hi"}, {DOWN + DOWN + DOWN, ">"}};
    for (const auto& [keys, shown] : after) {
        terminal_send(*terminal, keys);
        EXPECT_TRUE(wait_for_input(*terminal, shown)) << shown << dump(*terminal);
    }
    quit(*terminal);
}

// The rest of a paste too long for the line is dropped in one go, with one bell, and the
// program answers the next line at once.
TEST_F(InputLine, LargePasteIsDroppedInBulk) {
    auto terminal = start_talking();
    const std::string paste(10 * 1024 * 1024, 'p');
    const int bells = terminal->bells;
    const auto began = std::chrono::steady_clock::now();
    terminal_send(*terminal, paste);
    const auto pasted = std::chrono::steady_clock::now();
    terminal_send(*terminal, CTRL_U);
    exchange(*terminal, "hi", {{21, ">hi"}, {22, "Hello there!"}});
    const auto answered = std::chrono::steady_clock::now();
    std::cout << "a paste of 10 MiB taken in "
              << std::chrono::duration<double>(pasted - began).count()
              << " s, the next line answered "
              << std::chrono::duration<double>(answered - pasted).count() << " s later\n";
    EXPECT_GE(terminal->bells, bells + 1);
    EXPECT_LE(terminal->bells, bells + 20) << "a bell for every piece of the paste";
    quit(*terminal);
}

// The status bar's row while `back` rows back from the newest are shown.
std::string status_row(int back) {
    if (back == 0) return STATUS_BAR;
    const std::string marker = "-- " + std::to_string(back) + " rows back --";
    std::string row = STATUS_BAR;
    row.resize(80 - marker.size(), ' ');
    return row + marker;
}

// 60 rows of banner leave 39 above the conversation window; PgUp and PgDn (with or without
// Shift) show them a page at a time, the status bar says how far back, the cursor is
// hidden meanwhile, and the input row stays.
TEST_F(InputLine, PageUpAndDownScrollTheConversation) {
    std::string banner;
    for (int line = 1; line <= 60; ++line)
        banner += "row " + std::to_string(line) + "\n";
    write("quazzle.ban", banner);
    auto terminal = start_talking();
    auto page_shows = [&](int first, const std::string& input) {
        screen_rows rows;
        for (int row = 1; row <= 22; ++row) {
            const int shown = first + row - 1;
            rows[row] = shown <= 60 ? "row " + std::to_string(shown) : "";
        }
        rows[23] = status_row(40 - first);
        rows[24] = input;
        return wait_for_rows(*terminal, rows) && terminal->cursor_visible == (first == 40);
    };
    ASSERT_TRUE(page_shows(40, ">")) << dump(*terminal);
    terminal_send(*terminal, "hel");
    const std::vector<std::pair<std::string, int>> steps = {
        {PAGE_UP, 18},   {PAGE_UP, 1},    {PAGE_UP, 1},        {PAGE_DOWN, 23},
        {PAGE_DOWN, 40}, {PAGE_DOWN, 40}, {SHIFT_PAGE_UP, 18}, {SHIFT_PAGE_DOWN, 40},
        {PAGE_UP, 18},   {"\x1b[5$", 1},  {"\x1b[6$", 23},     {PAGE_UP, 1},
    };
    for (const auto& [key, first] : steps) {
        terminal_send(*terminal, key);
        EXPECT_TRUE(page_shows(first, ">hel"))
            << testing::PrintToString(key) << ": first row " << first << dump(*terminal);
        EXPECT_TRUE(wait_for_cursor(*terminal, {5, 24})) << dump(*terminal);
    }
    // The marker is drawn as the status bar is, and the bar's text stays.
    for (int column : {1, 60, 80}) {
        const terminal_cell cell = terminal_cell_at(*terminal, column, 23);
        EXPECT_TRUE(cell.blink && cell.foreground == 0 && cell.background == 7) << column;
    }
    // Escape shows the newest rows again, and is not put into the line; so does typing.
    terminal_send(*terminal, "\x1b");
    EXPECT_TRUE(page_shows(40, ">hel")) << dump(*terminal);
    terminal_send(*terminal, PAGE_UP);
    EXPECT_TRUE(page_shows(18, ">hel")) << dump(*terminal);
    terminal_send(*terminal, "l");
    EXPECT_TRUE(page_shows(40, ">hell")) << dump(*terminal);
    exchange(*terminal, "o", {{19, "row 60"}, {20, ""}, {21, ">hello"}, {22, "Hello there!"}});
    // The rows the exchange pushed up are kept too.
    terminal_send(*terminal, PAGE_UP);
    EXPECT_TRUE(wait_for_rows(*terminal, {{1, "row 20"}, {22, "row 41"}, {23, status_row(22)}}))
        << dump(*terminal);
    // /clear forgets them.
    exchange(*terminal, "/clear", {{1, ""}, {22, ""}, {23, STATUS_BAR}});
    terminal_send(*terminal, PAGE_UP);
    EXPECT_FALSE(terminal_wait_for_text(*terminal, "row", std::chrono::milliseconds(300)))
        << dump(*terminal);
    quit(*terminal);
}

}  // namespace
