#include "scrollback.h"

#include <algorithm>
#include <cwchar>
#include <string>

#include "console.h"

namespace {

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
void keep(scrollback& rows, const screen_row& row) {
    if (rows.kept.empty() && is_blank(row)) return;
    rows.kept.push_back(row);
    if (rows.kept.size() > SCROLLBACK_ROWS) rows.kept.pop_front();
}

// The status bar's row with "-- N rows back --" at its right end, in the bar's colours.
screen_row marked_status_row(const scrollback& rows) {
    screen_row marked = rows.status_row;
    const std::string marker = "-- " + std::to_string(rows.rows_back) + " rows back --";
    wchar_t text[CCHARW_MAX + 1] = {};
    attr_t attributes = 0;
    short pair = 0;
    getcchar(&marked.back(), text, &attributes, &pair, nullptr);
    const std::size_t first = marked.size() - marker.size();
    for (std::size_t i = 0; i < marker.size(); ++i) {
        const wchar_t character[] = {static_cast<wchar_t>(marker[i]), L'\0'};
        setcchar(&marked[first + i], character, attributes, pair, nullptr);
    }
    return marked;
}

// The conversation rows, from `first`, counted among the kept rows followed by the newest,
// and the status bar marked while they are not the newest.
void show_rows_from(const scrollback& rows, std::size_t first) {
    for (int row = 1; row <= CONVERSATION_ROWS; ++row) {
        const std::size_t index = first + static_cast<std::size_t>(row - 1);
        const screen_row& cells =
            index < rows.kept.size() ? rows.kept[index] : rows.newest[index - rows.kept.size()];
        console_write_screen_row(row, cells.data(), SCREEN_COLUMNS);
    }
    const screen_row status = rows.rows_back > 0 ? marked_status_row(rows) : rows.status_row;
    console_write_screen_row(STATUS_ROW, status.data(), SCREEN_COLUMNS);
    curs_set(rows.rows_back > 0 ? 0 : 1);
    console_show_screen();
}

// Writes one character (or a byte that starts none), keeping the top row when the write
// scrolls the window. A row leaves the window's top when a line feed is written on its
// last row, or when a character fills the last cell of that row (the only ways the window
// scrolls), so the top row is read just before such a write and kept when the cursor
// shows it scrolled.
bool write_character(scrollback& rows, std::string_view bytes) {
    const int last_row = getmaxy(console_window) - 1;
    const int width = getmaxx(console_window);
    const int row = getcury(console_window);
    const int column = getcurx(console_window);
    const char first = bytes[0];
    const bool may_scroll =
        row == last_row && (first == '\n' || first == '\t' || column >= width - 2);
    screen_row leaving{};
    if (may_scroll) leaving = read_row(1);
    if (waddnstr(console_window, bytes.data(), static_cast<int>(bytes.size())) == ERR) {
        return false;
    }
    if (!may_scroll || getcury(console_window) != last_row) return true;
    const bool moved_back = getcurx(console_window) < column && first != '\r' && first != '\b';
    if (first == '\n' || moved_back) keep(rows, leaving);
    return true;
}

// The length of the character that starts the text, and its width in cells (0 for bytes
// that start none, or a mark).
std::size_t next_character(std::string_view text, int& width) {
    std::mbstate_t state{};
    wchar_t character = 0;
    const std::size_t length = std::mbrtowc(&character, text.data(), text.size(), &state);
    width = 0;
    if (length == static_cast<std::size_t>(-2)) return text.size();  // joined by curses
    if (length == static_cast<std::size_t>(-1) || length == 0) return 1;
    width = wcwidth(character);
    return length;
}

}  // namespace

void scrollback_write(scrollback& rows, std::string_view text) {
    const int width = getmaxx(console_window);
    while (!text.empty()) {
        int cells = 0;
        const std::size_t length = next_character(text, cells);
        // A wide character does not fit into the row's last cell; curses would move it to
        // the next row and leave a blank row behind, so a blank ends the row instead.
        if (cells == 2 && getcurx(console_window) == width - 1 && !write_character(rows, " ")) {
            return;
        }
        if (!write_character(rows, text.substr(0, length))) return;
        text.remove_prefix(length);
    }
}

void scrollback_keep_conversation(scrollback& rows) {
    scrollback_return(rows);
    int last = CONVERSATION_ROWS;
    while (last >= 1 && is_blank(read_row(last)))
        --last;
    for (int row = 1; row <= last; ++row)
        keep(rows, read_row(row));
}

void scrollback_clear(scrollback& rows) {
    scrollback_return(rows);
    rows.kept.clear();
}

void scrollback_page(scrollback& rows, int step) {
    if (rows.kept.empty()) return;
    if (rows.rows_back == 0) {
        for (int row = 1; row <= CONVERSATION_ROWS; ++row)
            rows.newest[static_cast<std::size_t>(row - 1)] = read_row(row);
        rows.status_row = read_row(STATUS_ROW);
    }
    const long wanted = static_cast<long>(rows.rows_back) - step * CONVERSATION_ROWS;
    rows.rows_back =
        static_cast<std::size_t>(std::clamp(wanted, 0L, static_cast<long>(rows.kept.size())));
    show_rows_from(rows, rows.kept.size() - rows.rows_back);
}

void scrollback_return(scrollback& rows) {
    if (rows.rows_back == 0) return;
    rows.rows_back = 0;
    show_rows_from(rows, rows.kept.size());
}
