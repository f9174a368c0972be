// The line editor: one line read on one row of the current window, always visible and
// edited as in a terminal.
//
// The line is shown after what its row already holds left of the cursor (a prompt); when
// prompt and line are wider than the row, the row scrolls sideways to keep the cursor in
// view. Keys, as readline has them: Left/Right (Ctrl-B/Ctrl-F) move by a character,
// Ctrl-Left/Right and Alt-B/Alt-F by a word; Home/End and Ctrl-A/Ctrl-E go to the start
// and the end; typing inserts at the cursor; Backspace erases before it, Delete (and
// Ctrl-D on a line that is not empty) at it; Ctrl-U erases the line, Ctrl-W the blanks and
// the word before the cursor, Alt-Backspace the word before it, Alt-D the word after it,
// Ctrl-K up to the end; Ctrl-C throws the line away and ends the read with an empty line;
// Ctrl-D on an empty line ends the input; Ctrl-L paints the whole screen anew; Ctrl-Z
// suspends the program; Return ends the line wherever the cursor is. A combining mark
// joins the character before it. Tab completes the first word when it begins with "/".
// Other control keys are refused with a bell, and escape sequences that nothing binds are
// dropped whole. The line holds at most `limit` bytes; a character that would not fit is
// refused whole, and the rest of a paste that does not fit is dropped with one bell. Up
// and Down (Ctrl-P/Ctrl-N), PgUp and PgDn (also with Shift) are handed to the caller.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// What the caller does for the editor. Every hook gets `context` first; a hook left null
// is not called.
struct line_editor_hooks {
    void* context = nullptr;
    // Up (-1) or Down (+1). `line` holds the line as shown, to keep if the caller keeps
    // lines; the hook puts the line to show in it. False leaves the line as it is.
    bool (*recall)(void* context, int step, std::string& line) = nullptr;
    // PgUp (-1) or PgDn (+1).
    void (*page)(void* context, int step) = nullptr;
    // Called before every other key is dealt with.
    void (*key_coming)(void* context) = nullptr;
    // Writes the finished line's text at the cursor, where the line began (see below).
    void (*write)(void* context, std::string_view text) = nullptr;
    // The words that complete the first word of the line, `start` being its beginning up to
    // the cursor; without this hook Tab does nothing but ring the bell.
    std::vector<std::string> (*completions)(void* context, std::string_view start) = nullptr;
    // Shows the completions, at a second Tab that cannot choose among them.
    void (*show_completions)(void* context, const std::vector<std::string>& words) = nullptr;
};

// Reads one line into `line`. At Return, the row is left showing its prompt and the
// cursor where the line began, and the line is written there through hooks.write, as an
// echo of the whole line would show it. Returns false when the input ended before Return
// (Ctrl-D on an empty line included); `line` then holds what was typed.
bool console_edit_line(std::string& line, std::size_t limit, const line_editor_hooks& hooks);
