#include "line_editor.h"

#include <algorithm>
#include <cwctype>
#include <vector>

#include "console.h"
#include "console_keys.h"
#include "shown_characters.h"

namespace {

constexpr int CTRL_A = 0x01, CTRL_B = 0x02, CTRL_C = 0x03, CTRL_D = 0x04, CTRL_E = 0x05,
              CTRL_F = 0x06, CTRL_K = 0x0B, CTRL_L = 0x0C, CTRL_N = 0x0E, CTRL_P = 0x10,
              CTRL_U = 0x15, CTRL_W = 0x17, CTRL_Z = 0x1A, TAB = 0x09;

// How long a paste that overflows the line may pause and still count as one burst.
constexpr int PASTE_PAUSE_MS = 50;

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

cchar_t cell_of(const std::wstring& characters, const line_row& shown) {
    cchar_t cell{};
    setcchar(&cell, characters.c_str(), shown.attributes, shown.pair, nullptr);
    return cell;
}

// Draws the visible part of prompt and line across the whole row and puts the cursor in
// it. The row's last cell is written with scrolling off, so that the window never scrolls.
void place(line_row& shown, const edited_line& line) {
    scroll_sideways(shown, line);
    const cchar_t blank = cell_of(L" ", shown);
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
        if (character.as_itself) {  // one cell, with the marks that joined it
            add(cell_of(character.shown, shown), character.width);
            continue;
        }
        for (wchar_t part : character.shown)
            add(cell_of(std::wstring(1, part), shown), wcwidth(part) > 1 ? 2 : 1);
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

// What one key does to the line, beside the keys handed to the caller.
enum class line_end { none, sent, thrown_away, input_ended };

// The rest of a paste that does not fit is dropped in one go, with one bell, rather than
// refused a character at a time.
void refuse(const typed_key& key) {
    beep();
    if (key.kind == key_kind::character && key.code >= 0x20) {
        console_drop_waiting_text(PASTE_PAUSE_MS);
    }
}

void insert(edited_line& line, const typed_key& key) {
    const std::string_view bytes(key.bytes, key.length);
    // A NUL would end the text short of its length.
    if (key.code == 0 || line.bytes + key.length > line.limit) {
        refuse(key);  // the character is refused
        return;
    }
    if (line.cursor > 0 && console_is_combining_mark(bytes) &&
        console_join_mark(line.characters[line.cursor - 1], bytes)) {
        line.bytes += key.length;
        return;
    }
    line.characters.insert(line.characters.begin() + static_cast<long>(line.cursor),
                           console_shown_key(bytes));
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
std::size_t blank_word_start(const edited_line& line) {
    std::size_t start = line.cursor;
    while (start > 0 && is_blank(line.characters[start - 1]))
        --start;
    while (start > 0 && !is_blank(line.characters[start - 1]))
        --start;
    return start;
}

// Words as Alt-B, Alt-F and their erasing keys take them: runs of letters and digits.
bool is_word_character(const shown_character& character) {
    return character.as_itself && iswalnum(static_cast<wint_t>(character.shown[0]));
}

std::size_t word_start(const edited_line& line) {
    std::size_t start = line.cursor;
    while (start > 0 && !is_word_character(line.characters[start - 1]))
        --start;
    while (start > 0 && is_word_character(line.characters[start - 1]))
        --start;
    return start;
}

std::size_t word_end(const edited_line& line) {
    std::size_t end = line.cursor;
    const std::size_t size = line.characters.size();
    while (end < size && !is_word_character(line.characters[end]))
        ++end;
    while (end < size && is_word_character(line.characters[end]))
        ++end;
    return end;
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

void recall(edited_line& line, int step, const line_editor_hooks& hooks) {
    std::string shown = text_of(line);
    if (hooks.recall && hooks.recall(hooks.context, step, shown)) {
        replace(line, shown.substr(0, std::min(shown.size(), line.limit)));
    }
}

// Tab, when the text before the cursor is the start of a first word that begins with "/":
// the longest text that all its completions share, a blank after a single one; at a second
// Tab that adds nothing, the completions are shown.
void complete(edited_line& line, bool second_tab, const line_editor_hooks& hooks) {
    std::string start;
    bool in_first_word = true;
    for (std::size_t i = 0; i < line.cursor && in_first_word; ++i) {
        in_first_word = !is_blank(line.characters[i]);
        start += line.characters[i].bytes;
    }
    if (!hooks.completions || !in_first_word || start.empty() || start[0] != '/') {
        beep();
        return;
    }
    const std::vector<std::string> words = hooks.completions(hooks.context, start);
    if (words.empty()) {
        beep();
        return;
    }
    std::string shared = words.front();
    for (const std::string& word : words) {
        std::size_t same = 0;
        while (same < shared.size() && same < word.size() && shared[same] == word[same])
            ++same;
        shared.resize(same);
    }
    std::string added = shared.substr(std::min(start.size(), shared.size()));
    const bool at_end = line.cursor == line.characters.size();
    if (words.size() == 1 && (at_end || !is_blank(line.characters[line.cursor]))) added += ' ';
    if (added.empty()) {
        if (second_tab && hooks.show_completions) {
            hooks.show_completions(hooks.context, words);
        } else {
            beep();
        }
        return;
    }
    if (line.bytes + added.size() > line.limit) {
        beep();
        return;
    }
    for (const shown_character& character : console_shown_characters(added)) {
        line.characters.insert(line.characters.begin() + static_cast<long>(line.cursor), character);
        ++line.cursor;
    }
    line.bytes += added.size();
}

// Keys with a curses or console code; those it does not know change nothing.
void edit_function_key(edited_line& line, int code, const line_editor_hooks& hooks) {
    const std::size_t end = line.characters.size();
    switch (code) {
        case KEY_LEFT:
            if (line.cursor > 0) --line.cursor;
            return;
        case KEY_RIGHT:
            if (line.cursor < end) ++line.cursor;
            return;
        case CONSOLE_KEY_WORD_LEFT:
            line.cursor = word_start(line);
            return;
        case CONSOLE_KEY_WORD_RIGHT:
            line.cursor = word_end(line);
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
        case CONSOLE_KEY_ERASE_WORD_LEFT:
            erase(line, word_start(line), line.cursor);
            return;
        case CONSOLE_KEY_ERASE_WORD_RIGHT:
            erase(line, line.cursor, word_end(line));
            return;
        case KEY_UP:
        case KEY_DOWN:
            recall(line, code == KEY_UP ? -1 : 1, hooks);
            return;
        default:
            return;  // other function keys, Escape and unbound sequences do nothing
    }
}

// Deals with one key other than the page keys; says whether it ended the line.
line_end edit(edited_line& line, const typed_key& key, bool second_tab,
              const line_editor_hooks& hooks) {
    const std::size_t end = line.characters.size();
    if (is_line_end(key)) return line_end::sent;
    if (is_backspace(key)) {
        if (line.cursor > 0) erase(line, line.cursor - 1, line.cursor);
        return line_end::none;
    }
    if (key.kind == key_kind::function) {
        edit_function_key(line, key.code, hooks);
        return line_end::none;
    }
    switch (key.code) {
        case CTRL_A:
            line.cursor = 0;
            break;
        case CTRL_E:
            line.cursor = end;
            break;
        case CTRL_B:
            edit_function_key(line, KEY_LEFT, hooks);
            break;
        case CTRL_F:
            edit_function_key(line, KEY_RIGHT, hooks);
            break;
        case CTRL_P:
        case CTRL_N:
            recall(line, key.code == CTRL_P ? -1 : 1, hooks);
            break;
        case CTRL_U:
            erase(line, 0, end);
            break;
        case CTRL_W:
            erase(line, blank_word_start(line), line.cursor);
            break;
        case CTRL_K:
            erase(line, line.cursor, end);
            break;
        case CTRL_C:
            return line_end::thrown_away;
        case CTRL_D:
            if (end == 0) return line_end::input_ended;
            edit_function_key(line, KEY_DC, hooks);
            break;
        case CTRL_Z:
            if (!console_suspend()) beep();
            break;
        case TAB:
            complete(line, second_tab, hooks);
            break;
        default:
            if (key.code == killchar()) {
                erase(line, 0, end);
            } else if (key.code < 0x20 || key.code == 0x7F) {
                beep();  // a control key with no role is not put into the line
            } else {
                insert(line, key);
            }
            break;
    }
    return line_end::none;
}

bool is_page_key(const typed_key& key) {
    if (key.kind != key_kind::function) return false;
    return key.code == KEY_PPAGE || key.code == KEY_NPAGE || key.code == KEY_SPREVIOUS ||
           key.code == KEY_SNEXT;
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
        hooks.write(hooks.context, text);
    } else {
        waddnstr(console_window, text.c_str(), -1);
    }
}

}  // namespace

bool console_edit_line(std::string& text, std::size_t limit, const line_editor_hooks& hooks) {
    console_ensure_started();
    edited_line line;
    line.limit = limit;
    line_row shown = row_at_cursor();
    bool after_tab = false;
    for (;;) {
        const typed_key key = console_wait_for_key();
        if (key.kind == key_kind::none) break;  // the input has ended
        if (is_page_key(key)) {
            const bool older = key.code == KEY_PPAGE || key.code == KEY_SPREVIOUS;
            if (hooks.page) hooks.page(hooks.context, older ? -1 : 1);
            continue;
        }
        if (key.kind == key_kind::character && key.code == CTRL_L) {
            console_repaint();
            continue;
        }
        if (hooks.key_coming) hooks.key_coming(hooks.context);
        const bool tab = key.kind == key_kind::character && key.code == TAB;
        const line_end ending = edit(line, key, tab && after_tab, hooks);
        after_tab = tab;
        if (ending == line_end::sent || ending == line_end::thrown_away) {
            if (ending == line_end::thrown_away) line = edited_line{{}, 0, 0, limit};
            finish(shown, line, hooks);
            text = text_of(line);
            return true;
        }
        if (ending == line_end::input_ended) break;
        draw(shown, line);
    }
    text = text_of(line);
    return false;
}
