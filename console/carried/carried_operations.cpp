// The console operations that only the carried console API and its tests call: output
// of plain text and single characters, line insertion and deletion, the information
// record, the attribute operations beside the two colours the program sets, and the key
// read with echo. The program itself never calls them; it carries them whole.
#include "console_carried.h"

#include "console_keys.h"

// Works the far edges back from the real size: left 1 with width 80 gives right 80, but left 10
// with width 20 gives right 30.
console_info console_window_info(int left, int top, int width, int height) {
    console_info record{};
    const int right = left + width - (left == 1 ? 1 : 0);
    const int bottom = top + height - (top == 1 ? 1 : 0);
    record.left = static_cast<std::uint8_t>(left);
    record.top = static_cast<std::uint8_t>(top);
    record.right = static_cast<std::uint8_t>(right);
    record.bottom = static_cast<std::uint8_t>(bottom);
    record.mode = 3;
    // Counted inclusively from the edges already cut to a byte, so left 10 and right 30 give a
    // width of 21 for a window 20 columns wide.
    record.height = static_cast<std::uint8_t>(record.bottom - record.top + 1);
    record.width = static_cast<std::uint8_t>(record.right - record.left + 1);
    return record;
}

int console_write_text(const char* text) {
    console_ensure_started();
    waddnstr(console_window, text, -1);
    return wrefresh(console_window);
}

// Returns the character, or 0 without a refresh when curses reports an error.
int console_write_char(int ch) {
    console_ensure_started();
    if (waddch(console_window, static_cast<chtype>(ch)) == ERR) return 0;
    wrefresh(console_window);
    return ch;
}

int console_clear_to_line_end() {
    console_ensure_started();
    wclrtoeol(console_window);
    return wrefresh(console_window);
}

int console_insert_line() {
    console_ensure_started();
    // A positive count opens a blank row at the cursor and pushes the rows below down, losing the
    // last one; a negative count deletes the cursor's row.
    winsdelln(console_window, 1);
    return wrefresh(console_window);
}

int console_delete_line() {
    console_ensure_started();
    winsdelln(console_window, -1);
    return wrefresh(console_window);
}

void console_get_info(console_info& record) {
    console_ensure_started();
    // Replaces the whole record, so the attribute and cursor fields have to be filled in
    // afterwards. Curses counts from 0, hence the + 1.
    record = console_window_info(getbegx(console_window) + 1, getbegy(console_window) + 1,
                                 getmaxx(console_window), getmaxy(console_window));
    record.attribute = static_cast<std::uint8_t>(console_background * 16 + console_foreground);
    record.normal_attribute = static_cast<std::uint8_t>(console_saved_attributes & 0xFF);
    record.cursor_column = static_cast<std::uint8_t>(getcurx(console_window) + 1);
    record.cursor_row = static_cast<std::uint8_t>(getcury(console_window) + 1);
}

// Leaves the stored colours alone: console_get_info goes on reporting them, and the next colour
// change builds on them.
void console_set_attribute(int attribute) {
    console_ensure_started();
    console_apply_attribute(attribute);
}

// Ends on attribute 15, which console_attribute_word shows without standout.
void console_bright() {
    console_set_foreground(15);
    console_set_background(0);
}

void console_dim() {
    console_set_background(0);
    console_set_foreground(8);
}

void console_normal_attributes() {
    console_ensure_started();
    // The saved value is already a curses attribute word, so it skips console_attribute_word.
    wattrset(console_window, static_cast<int>(console_saved_attributes));
}

int console_read_key_echo() {
    console_ensure_started();
    const typed_key key = console_wait_for_key();
    if (key.kind == key_kind::none) return 0;
    console_echo_key(key);
    wrefresh(console_window);
    return key.code;
}
