// The slash commands, in one table (name, usage, handler).
#pragma once

#include <cstddef>
#include <string_view>

#include "session.h"

// Carries out the command named by `first_word` (the line's first word, which begins with
// "/") for the session. Returns false, having written nothing, when it names no command.
bool run_command(session& conversation, std::string_view first_word, std::string_view line,
                 std::size_t word_count);
