// The conversation's scrollback: the rows that scrolled off the top of the conversation
// window, kept so that PgUp and PgDn can show them again in its place. The status bar and
// the input row stay where they are; any key but PgUp/PgDn, and any new output, shows the
// newest rows again.
#pragma once

#include <cstddef>
#include <string_view>

inline constexpr std::size_t SCROLLBACK_ROWS = 5000;

// Writes the text at the cursor of the current window, which is the conversation window,
// keeping each row that leaves its top. Refreshes nothing.
void scrollback_write(std::string_view text);

// Keeps the rows the conversation shows now, as when they had scrolled away (before the
// screen is cleared by something other than /clear).
void scrollback_keep_conversation();

// Forgets every row kept (/clear).
void scrollback_clear();

// Shows the rows a page older (-1) or newer (+1) than those shown.
void scrollback_page(int step);

// Shows the newest rows again, if older ones are shown.
void scrollback_return();
