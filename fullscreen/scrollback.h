// The conversation's scrollback: the rows that scrolled off the top of the conversation
// window, kept so that PgUp and PgDn can show them again in its place. The input row stays
// where it is; while older rows are shown, the right end of the status bar says how far
// back they are and the cursor is hidden. Any key but the page keys, and any new output,
// shows the newest rows again.
#pragma once

#include <curses.h>

#include <array>
#include <cstddef>
#include <deque>
#include <string_view>

#include "screen_layout.h"

inline constexpr std::size_t SCROLLBACK_ROWS = 5000;

using screen_row = std::array<cchar_t, SCREEN_COLUMNS>;

struct scrollback {
    std::deque<screen_row> kept;  // oldest first
    // While older rows are shown: the conversation as it stands and the status bar's row
    // under the marker, to put back afterwards.
    std::array<screen_row, CONVERSATION_ROWS> newest{};
    screen_row status_row{};
    std::size_t rows_back = 0;  // how far the rows shown are from the newest; 0: the newest
};

// Writes the text at the cursor of the current window, which is the conversation window,
// keeping each row that leaves its top. Refreshes nothing.
void scrollback_write(scrollback& rows, std::string_view text);

// Keeps the rows the conversation shows now, as when they had scrolled away (before the
// screen is cleared by something other than /clear).
void scrollback_keep_conversation(scrollback& rows);

// Forgets every row kept (/clear).
void scrollback_clear(scrollback& rows);

// Shows the rows a page older (-1) or newer (+1) than those shown.
void scrollback_page(scrollback& rows, int step);

// Shows the newest rows again, if older ones are shown.
void scrollback_return(scrollback& rows);
