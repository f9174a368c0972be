// Line input: the counted line read and the formatted read, with echo at the cursor and
// curses-like editing (the erase key takes back a character, the kill key the line).
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "console_carried.h"
#include "console_keys.h"

namespace {

// A character of the line being read: where its echo began on the window and how many
// bytes of the text it took.
struct typed_character {
    int row;
    int column;
    std::size_t bytes;
};

struct counted_read {
    char* text;
    std::size_t limit;  // in bytes
    std::size_t length;
    std::vector<typed_character> typed;
};

// Echoes a character and remembers where it began. When the echo scrolled the window (it
// reached the bottom-right cell), everything echoed so far has moved up one row.
void echo_typed(counted_read& line, const typed_key& key) {
    const int row = getcury(console_window);
    const int column = getcurx(console_window);
    console_echo_key(key);
    const int new_row = getcury(console_window);
    const int new_column = getcurx(console_window);
    const bool scrolled = new_row == row && (new_column < column || getmaxx(console_window) == 1);
    line.typed.push_back({row, column, key.length});
    if (scrolled) {
        for (typed_character& earlier : line.typed)
            --earlier.row;
    }
}

void add_character(counted_read& line, const typed_key& key) {
    // A NUL would end the text short of its count.
    if (key.code == 0 || line.length + key.length > line.limit) {
        beep();  // the character is refused
        return;
    }
    for (std::size_t i = 0; i < key.length; ++i)
        line.text[line.length++] = key.bytes[i];
    echo_typed(line, key);
}

// Blanks the cells from (row, column) up to the cursor, without moving the cursor or
// scrolling, then puts the cursor at (row, column).
void wipe_back_to(int row, int column) {
    const int cursor_row = getcury(console_window);
    const int cursor_column = getcurx(console_window);
    const int width = getmaxx(console_window);
    for (int r = row; r <= cursor_row; ++r) {
        const int from = r == row ? column : 0;
        const int to = r == cursor_row ? cursor_column : width;
        if (to > from) mvwhline(console_window, r, from, ' ', to - from);
    }
    wmove(console_window, row, column);
}

void erase_character(counted_read& line) {
    if (line.typed.empty()) return;
    const typed_character last = line.typed.back();
    line.typed.pop_back();
    line.length -= last.bytes;
    if (last.row >= 0) wipe_back_to(last.row, last.column);  // else it has scrolled away
}

bool is_erase_key(const typed_key& key) {
    if (key.kind == key_kind::function) {
        return key.code == KEY_BACKSPACE || key.code == KEY_LEFT || key.code == KEY_DC;
    }
    return key.code == erasechar() || key.code == 0x08 || key.code == 0x7F;
}

bool is_kill_key(const typed_key& key) {
    return key.kind == key_kind::character && key.code == killchar();
}

bool is_line_end(const typed_key& key) {
    if (key.kind == key_kind::function) return key.code == KEY_ENTER;
    return key.code == '\r' || key.code == '\n';
}

// Reads one line into `text` (at most `limit` bytes, then a NUL). Returns false when the
// input ended before Return; the text is then what was typed until that moment.
bool read_typed_line(char* text, std::size_t limit, std::size_t& length) {
    counted_read line{text, limit, 0, {}};
    bool ended = false;
    for (;;) {
        const typed_key key = console_wait_for_key();
        if (key.kind == key_kind::none) {
            ended = true;
            break;
        }
        if (is_line_end(key)) break;
        if (is_erase_key(key)) {
            erase_character(line);
        } else if (is_kill_key(key)) {
            while (!line.typed.empty())
                erase_character(line);
        } else if (key.kind == key_kind::character) {
            add_character(line, key);
        }
        wrefresh(console_window);
    }
    text[line.length] = '\0';
    length = line.length;
    return !ended;
}

}  // namespace

char* console_read_counted_line(console_counted_line& buffer) {
    console_ensure_started();
    std::size_t length = 0;
    read_typed_line(buffer.text, buffer.maximum, length);
    buffer.count = static_cast<unsigned char>(length);
    return buffer.text;
}

int console_read_formatted(const char* format, ...) {
    console_ensure_started();
    char line[CONSOLE_FORMATTED_SIZE];
    std::size_t length = 0;
    if (!read_typed_line(line, sizeof line - 1, length)) return -1;
    va_list arguments;
    va_start(arguments, format);
    const int assigned = std::vsscanf(line, format, arguments);
    va_end(arguments);
    return assigned;
}
