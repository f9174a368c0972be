#include "scrollback.h"

#include <algorithm>
#include <array>
#include <deque>

#include "console.h"
#include "screen_layout.h"

namespace {

using screen_row = std::array<cchar_t, SCREEN_COLUMNS>;

std::deque<screen_row> kept;  // oldest first
// While older rows are shown: the conversation as it stands, to put back afterwards.
std::array<screen_row, CONVERSATION_ROWS> newest;
std::size_t rows_back = 0;  // how far the rows shown are from the newest; 0: the newest

screen_row read_row(int row) {
    screen_row cells{};
    console_read_screen_row(row, cells.data(), SCREEN_COLUMNS);
    return cells;
}

bool is_blank(const screen_row& row) {
    return std::all_of(row.begin(), row.end(), [](const cchar_t& cell) {
        wchar_t text[CCHARW_MAX + 1] = {};
        attr_t attributes = 0;
        short pair = 0;
        getcchar(&cell, text, &attributes, &pair, nullptr);
        return text[0] == L' ' || text[0] == L'\0';
    });
}

// The blank rows of the empty screen the conversation starts on are not worth keeping.
void keep(const screen_row& row) {
    if (kept.empty() && is_blank(row)) return;
    kept.push_back(row);
    if (kept.size() > SCROLLBACK_ROWS) kept.pop_front();
}

// The conversation rows, from `first`, counted among the kept rows followed by the newest.
void show_rows_from(std::size_t first) {
    for (int row = 1; row <= CONVERSATION_ROWS; ++row) {
        const std::size_t index = first + static_cast<std::size_t>(row - 1);
        const screen_row& cells = index < kept.size() ? kept[index] : newest[index - kept.size()];
        console_write_screen_row(row, cells.data(), SCREEN_COLUMNS);
    }
    console_show_screen();
}

}  // namespace

// A row leaves the window's top when a line feed is written on its last row, or when a
// character fills the last cell of that row (the only ways the window scrolls), so the
// top row is read just before such a byte and kept when the cursor shows it scrolled.
void scrollback_write(std::string_view text) {
    const int last_row = getmaxy(console_window) - 1;
    const int width = getmaxx(console_window);
    screen_row leaving{};
    for (const char byte : text) {
        const int row = getcury(console_window);
        const int column = getcurx(console_window);
        const bool may_scroll =
            row == last_row && (byte == '\n' || byte == '\t' || column >= width - 2);
        if (may_scroll) leaving = read_row(1);
        if (waddnstr(console_window, &byte, 1) == ERR) return;
        if (!may_scroll || getcury(console_window) != last_row) continue;
        const bool moved_back = getcurx(console_window) < column && byte != '\r' && byte != '\b';
        if (byte == '\n' || moved_back) keep(leaving);
    }
}

void scrollback_keep_conversation() {
    scrollback_return();
    int last = CONVERSATION_ROWS;
    while (last >= 1 && is_blank(read_row(last)))
        --last;
    for (int row = 1; row <= last; ++row)
        keep(read_row(row));
}

void scrollback_clear() {
    kept.clear();
    rows_back = 0;
}

void scrollback_page(int step) {
    if (kept.empty()) return;
    if (rows_back == 0) {
        for (int row = 1; row <= CONVERSATION_ROWS; ++row)
            newest[static_cast<std::size_t>(row - 1)] = read_row(row);
    }
    const long wanted = static_cast<long>(rows_back) - step * CONVERSATION_ROWS;
    rows_back = static_cast<std::size_t>(std::clamp(wanted, 0L, static_cast<long>(kept.size())));
    show_rows_from(kept.size() - rows_back);
}

void scrollback_return() {
    if (rows_back == 0) return;
    rows_back = 0;
    show_rows_from(kept.size());
}
