#include "line_editor.h"

#include <algorithm>
#include <vector>

#include "console.h"
#include "console_keys.h"
#include "shown_characters.h"

namespace {

constexpr int CTRL_A = 0x01, CTRL_E = 0x05, CTRL_K = 0x0B, CTRL_L = 0x0C, CTRL_U = 0x15,
              CTRL_W = 0x17;

struct edited_line {
    std::vector<shown_character> characters;
    std::size_t cursor = 0;  // characters before the cursor
    std::size_t bytes = 0;
    std::size_t limit = 0;
};

// Where the line is drawn: a row of the current window, what stands left of the line on
// it, and how far the row is scrolled sideways.
struct line_row {
    int row = 0;
    std::vector<cchar_t> prompt;
    int width = 0;   // columns of the row
    int offset = 0;  // cells of prompt and line scrolled out at the left
    attr_t attributes = A_NORMAL;
    short pair = 0;
};

line_row row_at_cursor() {
    line_row shown;
    shown.row = getcury(console_window);
    shown.width = getmaxx(console_window);
    const int column = getcurx(console_window);
    shown.prompt.resize(static_cast<std::size_t>(column) + 1);
    if (column > 0) {
        mvwin_wchnstr(console_window, shown.row, 0, shown.prompt.data(), column);
        wmove(console_window, shown.row, column);
    }
    shown.prompt.resize(static_cast<std::size_t>(column));
    wattr_get(console_window, &shown.attributes, &shown.pair, nullptr);
    return shown;
}

std::string text_of(const edited_line& line) {
    std::string text;
    for (const shown_character& character : line.characters)
        text += character.bytes;
    return text;
}

int width_of(const edited_line& line, std::size_t from, std::size_t to) {
    int width = 0;
    for (std::size_t i = from; i < to; ++i)
        width += line.characters[i].width;
    return width;
}

// Keeps the cursor in view and, after erasing, as much of the line as fits.
void scroll_sideways(line_row& shown, const edited_line& line) {
    const int prompt = static_cast<int>(shown.prompt.size());
    const int cursor = prompt + width_of(line, 0, line.cursor);
    const int total = prompt + width_of(line, 0, line.characters.size());
    shown.offset = std::min(shown.offset, std::max(0, total + 1 - shown.width));
    // At the start of the line the prompt is shown with it.
    if (cursor < shown.offset) shown.offset = line.cursor == 0 ? 0 : cursor;
    if (cursor > shown.offset + shown.width - 1) shown.offset = cursor - shown.width + 1;
}

cchar_t cell_of(wchar_t character, const line_row& shown) {
    const wchar_t text[] = {character, L'\0'};
    cchar_t cell{};
    setcchar(&cell, text, shown.attributes, shown.pair, nullptr);
    return cell;
}

// Draws the visible part of prompt and line across the whole row and puts the cursor in
// it. The row's last cell is written with scrolling off, so that the window never scrolls.
void place(line_row& shown, const edited_line& line) {
    scroll_sideways(shown, line);
    const cchar_t blank = cell_of(L' ', shown);
    std::vector<cchar_t> cells;  // the row, one entry a character
    int position = 0;            // cells of prompt and line before the next entry
    int used = 0;                // cells of the row filled
    auto add = [&](const cchar_t& cell, int width) {
        const int start = position;
        position += width;
        if (position <= shown.offset) return;
        if (start < shown.offset || start + width > shown.offset + shown.width) {
            for (int c = std::max(start, shown.offset);
                 c < std::min(position, shown.offset + shown.width); ++c) {
                cells.push_back(blank);  // half a wide character at an edge
                ++used;
            }
            return;
        }
        cells.push_back(cell);
        used += width;
    };
    for (const cchar_t& cell : shown.prompt)
        add(cell, 1);
    for (const shown_character& character : line.characters) {
        for (wchar_t part : character.shown)
            add(cell_of(part, shown), wcwidth(part) > 1 ? 2 : 1);
    }
    while (used < shown.width) {
        cells.push_back(blank);
        ++used;
    }
    scrollok(console_window, FALSE);
    wmove(console_window, shown.row, 0);
    for (const cchar_t& cell : cells)
        wadd_wch(console_window, &cell);
    scrollok(console_window, TRUE);
    const int cursor = static_cast<int>(shown.prompt.size()) + width_of(line, 0, line.cursor);
    wmove(console_window, shown.row, cursor - shown.offset);
}

void draw(line_row& shown, const edited_line& line) {
    place(shown, line);
    wrefresh(console_window);
}

void insert(edited_line& line, const typed_key& key) {
    // A NUL would end the text short of its length.
    if (key.code == 0 || line.bytes + key.length > line.limit) {
        beep();  // the character is refused
        return;
    }
    line.characters.insert(line.characters.begin() + static_cast<long>(line.cursor),
                           console_shown_key(std::string_view(key.bytes, key.length)));
    line.bytes += key.length;
    ++line.cursor;
}

void erase(edited_line& line, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
        line.bytes -= line.characters[i].bytes.size();
    line.characters.erase(line.characters.begin() + static_cast<long>(from),
                          line.characters.begin() + static_cast<long>(to));
    if (line.cursor > to) {
        line.cursor -= to - from;
    } else if (line.cursor > from) {
        line.cursor = from;
    }
}

bool is_blank(const shown_character& character) {
    return character.bytes == " " || character.bytes == "\t";
}

// The blanks before the cursor and the word before them, as Ctrl-W takes them.
std::size_t word_start(const edited_line& line) {
    std::size_t start = line.cursor;
    while (start > 0 && is_blank(line.characters[start - 1]))
        --start;
    while (start > 0 && !is_blank(line.characters[start - 1]))
        --start;
    return start;
}

void replace(edited_line& line, const std::string& text) {
    line.characters = console_shown_characters(text);
    line.bytes = text.size();
    line.cursor = line.characters.size();
}

bool is_line_end(const typed_key& key) {
    if (key.kind == key_kind::function) return key.code == KEY_ENTER;
    return key.code == '\r' || key.code == '\n';
}

bool is_backspace(const typed_key& key) {
    if (key.kind == key_kind::function) return key.code == KEY_BACKSPACE;
    return key.code == erasechar() || key.code == 0x08 || key.code == 0x7F;
}

// Deals with one key other than Return; keys it does not know change nothing.
void edit(edited_line& line, const typed_key& key, const line_editor_hooks& hooks) {
    const std::size_t end = line.characters.size();
    if (is_backspace(key)) {
        if (line.cursor > 0) erase(line, line.cursor - 1, line.cursor);
        return;
    }
    if (key.kind == key_kind::function) {
        switch (key.code) {
            case KEY_LEFT:
                if (line.cursor > 0) --line.cursor;
                return;
            case KEY_RIGHT:
                if (line.cursor < end) ++line.cursor;
                return;
            case KEY_HOME:
                line.cursor = 0;
                return;
            case KEY_END:
                line.cursor = end;
                return;
            case KEY_DC:
                if (line.cursor < end) erase(line, line.cursor, line.cursor + 1);
                return;
            case KEY_UP:
            case KEY_DOWN: {
                std::string recalled;
                if (hooks.recall && hooks.recall(key.code == KEY_UP ? -1 : 1, recalled)) {
                    replace(line, recalled.substr(0, std::min(recalled.size(), line.limit)));
                }
                return;
            }
            default:
                return;  // other function keys do nothing
        }
    }
    switch (key.code) {
        case CTRL_A:
            line.cursor = 0;
            return;
        case CTRL_E:
            line.cursor = end;
            return;
        case CTRL_U:
            erase(line, 0, end);
            return;
        case CTRL_W:
            erase(line, word_start(line), line.cursor);
            return;
        case CTRL_K:
            erase(line, line.cursor, end);
            return;
        default:
            if (key.code == killchar()) {
                erase(line, 0, end);
            } else {
                insert(line, key);
            }
            return;
    }
}

bool is_page_key(const typed_key& key) {
    return key.kind == key_kind::function && (key.code == KEY_PPAGE || key.code == KEY_NPAGE);
}

// The row left as the prompt alone, the cursor where the line began, then the line
// written as an echo of it shows it. Nothing is refreshed in between: the terminal goes
// straight from the line being edited to the line written.
void finish(line_row& shown, const edited_line& line, const line_editor_hooks& hooks) {
    const edited_line nothing{{}, 0, 0, line.limit};
    shown.offset = 0;
    place(shown, nothing);
    const std::string text = console_shown_text(line.characters);
    if (hooks.write) {
        hooks.write(text);
    } else {
        console_write_text(text.c_str());
    }
}

}  // namespace

bool console_edit_line(std::string& text, std::size_t limit, const line_editor_hooks& hooks) {
    console_ensure_started();
    edited_line line;
    line.limit = limit;
    line_row shown = row_at_cursor();
    for (;;) {
        const typed_key key = console_wait_for_key();
        if (key.kind == key_kind::none) break;  // the input has ended
        if (is_page_key(key)) {
            if (hooks.page) hooks.page(key.code == KEY_PPAGE ? -1 : 1);
            continue;
        }
        if (key.kind == key_kind::character && key.code == CTRL_L) {
            console_repaint();
            continue;
        }
        if (hooks.key_coming) hooks.key_coming();
        if (is_line_end(key)) {
            finish(shown, line, hooks);
            text = text_of(line);
            return true;
        }
        edit(line, key, hooks);
        draw(shown, line);
    }
    text = text_of(line);
    return false;
}
