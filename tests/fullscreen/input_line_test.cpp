// The input line of the full-screen program: always visible, edited as in a terminal,
// with the lines typed earlier a key away, and the conversation's scrollback.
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
        return wait_for_rows(*terminal, rows) &&
               terminal->cursor_visible == (first == 40);
    };
    ASSERT_TRUE(page_shows(40, ">")) << dump(*terminal);
    terminal_send(*terminal, "hel");
    const std::vector<std::pair<std::string, int>> steps = {
        {PAGE_UP, 18},   {PAGE_UP, 1},    {PAGE_UP, 1},        {PAGE_DOWN, 23},
        {PAGE_DOWN, 40}, {PAGE_DOWN, 40}, {SHIFT_PAGE_UP, 18}, {SHIFT_PAGE_DOWN, 40},
        {PAGE_UP, 18},   {"\x1b[5$", 1}, {"\x1b[6$", 23},      {PAGE_UP, 1},
    };
    for (const auto& [key, first] : steps) {
        terminal_send(*terminal, key);
        EXPECT_TRUE(page_shows(first, ">hel"))
            << testing::PrintToString(key) << ": first row " << first << dump(*terminal);
        EXPECT_EQ(terminal_cursor(*terminal), (terminal_position{5, 24}));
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
