// Starting the console, its windows, the cursor, output and the information record.
//
// The screen model: every window is a sub-window of one window over the whole terminal,
// created at the start and kept for the whole run. Sub-windows share their parent's cells,
// so a new window shows what earlier windows wrote inside its rectangle, and scrolling it
// moves that text too. An independent curses window would start blank and wipe the
// terminal under it at its first refresh.
#include <clocale>
#include <cstdarg>
#include <cstdio>

#include "console.h"
#include "console_keys.h"
#include "console_model.h"

int console_started = 0;
WINDOW* console_window = nullptr;
std::uint32_t console_saved_attributes = 0;
int console_without_colours = 0;
WINDOW* console_screen = nullptr;

void console_prepare_window(WINDOW* window) {
    keypad(window, TRUE);
    meta(window, TRUE);
    idlok(window, TRUE);
    scrollok(window, TRUE);
}

console_window_size console_rectangle(int left, int top, int right, int bottom) {
    return {right - left + (left == 1 ? 1 : 0), bottom - top + (top == 1 ? 1 : 0)};
}

void console_start() {
    console_started = 1;
    // Multibyte text (UTF-8) is shown and read as the characters it encodes only when the
    // program runs in the user's locale.
    std::setlocale(LC_ALL, "");
    console_catch_resizes();
    console_catch_continuations();
    initscr();
    start_color();
    // Pair 0 is the terminal's own default colours, not an assumed white on black, so that
    // text without colour attributes looks as the user's terminal shows text.
    use_default_colors();
    console_saved_attributes = static_cast<std::uint32_t>(getattrs(stdscr));
    nonl();
    raw();
    if (!has_colors()) {
        console_without_colours = 1;
        std::fprintf(stderr, "%s", CONSOLE_COLOUR_WARNING);
    }
    noecho();
    console_screen = newwin(0, 0, 0, 0);
    console_window = derwin(console_screen, getmaxy(console_screen), getmaxx(console_screen), 0, 0);
    console_prepare_window(console_window);
    console_learn_key_sequences();
    console_set_up_colour_pairs();
    console_background = 0;
    console_set_foreground(7);
    console_set_background(0);
}

void console_end() {
    endwin();
}

void console_ensure_started() {
    if (!console_started) console_start();
}

void console_set_window(int left, int top, int right, int bottom) {
    console_ensure_started();
    const console_window_size size = console_rectangle(left, top, right, bottom);
    if (size.width < 1 || size.height < 1) return;
    WINDOW* window = derwin(console_screen, size.height, size.width, top - 1, left - 1);
    if (window == nullptr) return;
    delwin(console_window);
    console_window = window;
    console_prepare_window(window);
    wattrset(window, A_NORMAL);  // a sub-window would inherit its parent's attributes
    wrefresh(window);
}

int console_clear() {
    console_ensure_started();
    wclear(console_window);
    wmove(console_window, 0, 0);
    return wrefresh(console_window);
}

int console_goto(int column, int row) {
    console_ensure_started();
    if (column >= 1 && row >= 1 && column <= getmaxx(console_window) &&
        row <= getmaxy(console_window)) {
        wmove(console_window, row - 1, column - 1);
    }
    return wrefresh(console_window);
}

int console_cursor_column() {
    console_ensure_started();
    return getcurx(console_window) + 1;
}

int console_cursor_row() {
    console_ensure_started();
    return getcury(console_window) + 1;
}

int console_write_formatted(const char* format, ...) {
    console_ensure_started();
    char text[CONSOLE_FORMATTED_SIZE];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);  // cuts what does not fit
    va_end(arguments);
    int result = waddnstr(console_window, text, -1);
    wrefresh(console_window);
    return result;
}
