// The line editor: one line read on one row of the current window, always visible and
// edited as in a terminal.
//
// The line is shown after what its row already holds left of the cursor (a prompt); when
// prompt and line are wider than the row, the row scrolls sideways to keep the cursor in
// view. Keys: Left/Right move by a character; Home/End and Ctrl-A/Ctrl-E go to the start
// and the end; typing inserts at the cursor; Backspace erases before it, Delete at it;
// Ctrl-U erases the line, Ctrl-W the word before the cursor, Ctrl-K up to the end;
// Ctrl-L paints the whole screen anew; Return ends the line wherever the cursor is. The
// line holds at most `limit` bytes; a character that would not fit is refused whole. Up
// and Down, PgUp and PgDn are handed to the caller.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct line_editor_hooks {
    // Up (-1) or Down (+1): puts the line to show in `line`; false leaves the line as it is.
    bool (*recall)(int step, std::string& line) = nullptr;
    // PgUp (-1) or PgDn (+1).
    void (*page)(int step) = nullptr;
    // Called before every other key is dealt with.
    void (*key_coming)() = nullptr;
    // Writes the finished line's text at the cursor, where the line began (see below).
    void (*write)(std::string_view text) = nullptr;
};

// Reads one line into `line`. At Return, the row is left showing its prompt and the
// cursor where the line began, and the line is written there through hooks.write, as an
// echo of the whole line would show it. Returns false when the input ended before Return;
// `line` then holds what was typed.
bool console_edit_line(std::string& line, std::size_t limit, const line_editor_hooks& hooks);
