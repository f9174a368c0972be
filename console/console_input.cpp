// Keyboard input: line reads with echo and editing, a key read with echo, and a key poll.
//
// Keys are read whole: in a multibyte locale (UTF-8) a typed character arrives as one wide
// character and is stored as the bytes that encode it, so a line keeps exactly the bytes
// typed. Curses' echo mode stays off; the console echoes what it reads itself, which shows
// multibyte characters as themselves rather than as "M-" escapes of their bytes.
#include <poll.h>
#include <unistd.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <vector>

#include "console.h"

int console_input_ended = 0;

namespace {

bool multibyte_locale() {
    return MB_CUR_MAX > 1;
}

// One key from the current window with the window's current delay: OK with a character,
// KEY_CODE_YES with a curses key code, or ERR.
int read_one_key(wint_t& key) {
    if (multibyte_locale()) return wget_wch(console_window, &key);
    int code = wgetch(console_window);
    if (code == ERR) return ERR;
    key = static_cast<wint_t>(code);
    return code >= KEY_MIN ? KEY_CODE_YES : OK;
}

// After curses gave no key: whether the terminal has something for us (bytes, an end of
// input or a hang-up) although the read found nothing.
bool input_needs_a_look() {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    return poll(&input, 1, 0) > 0;
}

// Waits up to `wait_ms` milliseconds for a key (-1: until one comes). ERR when none came;
// when the input is gone for good (end of file, hang-up, a failed read), sets
// console_input_ended as well, and every later read fails at once.
int take_key(int wait_ms, wint_t& key) {
    if (console_input_ended) return ERR;
    wtimeout(console_window, wait_ms);
    int result = read_one_key(key);
    if (result == ERR && input_needs_a_look()) {
        // Either a key came in just now, or the read ended on the end of the input.
        wtimeout(console_window, 0);
        result = read_one_key(key);
        if (result == ERR) console_input_ended = 1;
    }
    wtimeout(console_window, -1);
    return result;
}

// Waits until a key comes or the input ends.
int wait_for_key(wint_t& key) {
    int result;
    do {
        result = take_key(-1, key);
    } while (result == ERR && !console_input_ended);
    return result;
}

void echo_character(wint_t key) {
    if (key < 0x80 || !multibyte_locale()) {
        waddch(console_window, static_cast<chtype>(key));
    } else {
        const wchar_t text[] = {static_cast<wchar_t>(key), L'\0'};
        waddnwstr(console_window, text, 1);
    }
}

// The bytes that stand for a typed character: the locale's multibyte encoding of it, or
// the byte itself in a single-byte locale. Empty when it has no encoding.
std::size_t encode_character(wint_t key, char* bytes) {
    if (!multibyte_locale()) {
        bytes[0] = static_cast<char>(key);
        return 1;
    }
    std::mbstate_t state{};
    std::size_t length = std::wcrtomb(bytes, static_cast<wchar_t>(key), &state);
    return length == static_cast<std::size_t>(-1) ? 0 : length;
}

// A character of the line being read: where its echo began on the window and how many
// bytes of the text it took.
struct typed_character {
    int row;
    int column;
    std::size_t bytes;
};

struct line_editor {
    char* text;
    std::size_t limit;  // in bytes
    std::size_t length = 0;
    std::vector<typed_character> typed;
};

// Echoes a character and remembers where it began. When the echo scrolled the window (it
// reached the bottom-right cell), everything echoed so far has moved up one row.
void echo_typed(line_editor& line, wint_t key, std::size_t bytes) {
    const int row = getcury(console_window);
    const int column = getcurx(console_window);
    echo_character(key);
    const int new_row = getcury(console_window);
    const int new_column = getcurx(console_window);
    const bool scrolled = new_row == row && (new_column < column || getmaxx(console_window) == 1);
    line.typed.push_back({row, column, bytes});
    if (scrolled) {
        for (typed_character& earlier : line.typed)
            --earlier.row;
    }
}

void add_character(line_editor& line, wint_t key) {
    char bytes[MB_LEN_MAX];
    const std::size_t count = encode_character(key, bytes);
    if (count == 0 || line.length + count > line.limit) {
        beep();  // no room: the character is refused
        return;
    }
    for (std::size_t i = 0; i < count; ++i)
        line.text[line.length++] = bytes[i];
    echo_typed(line, key, count);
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

void erase_character(line_editor& line) {
    if (line.typed.empty()) return;
    const typed_character last = line.typed.back();
    line.typed.pop_back();
    line.length -= last.bytes;
    if (last.row >= 0) wipe_back_to(last.row, last.column);  // else it has scrolled away
}

bool is_erase_key(int result, wint_t key) {
    if (result == KEY_CODE_YES) return key == KEY_BACKSPACE || key == KEY_LEFT || key == KEY_DC;
    return key == static_cast<wint_t>(erasechar()) || key == 0x08 || key == 0x7F;
}

bool is_line_end(int result, wint_t key) {
    if (result == KEY_CODE_YES) return key == KEY_ENTER;
    return key == '\r' || key == '\n';
}

// Reads one line into `text` (at most `limit` bytes, then a NUL) with echo at the cursor
// and the erase and kill keys. Returns false when the input ended before Return; the text
// is then what was typed until that moment.
bool read_typed_line(char* text, std::size_t limit, std::size_t& length) {
    line_editor line{text, limit, 0, {}};
    bool ended = false;
    for (;;) {
        wint_t key = 0;
        const int result = wait_for_key(key);
        if (result == ERR) {
            ended = true;
            break;
        }
        if (is_line_end(result, key)) break;
        if (is_erase_key(result, key)) {
            erase_character(line);
        } else if (result != KEY_CODE_YES && key == static_cast<wint_t>(killchar())) {
            while (!line.typed.empty())
                erase_character(line);
        } else if (result != KEY_CODE_YES) {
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

int console_read_key_echo() {
    console_ensure_started();
    wint_t key = 0;
    const int result = wait_for_key(key);
    if (result == ERR) return 0;
    if (result != KEY_CODE_YES) echo_character(key);
    wrefresh(console_window);
    return static_cast<int>(key);
}

int console_poll_key() {
    console_ensure_started();
    wint_t key = 0;
    return take_key(CONSOLE_POLL_WAIT_MS, key) == ERR ? 0 : static_cast<int>(key);
}
