// The slash commands, in one table (name, usage, handler).
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "session.h"

// Carries out the command named by `first_word` (the line's first word, which begins with
// "/") for the session. Returns false, having written nothing, when it names no command.
bool run_command(session& conversation, std::string_view first_word, std::string_view line,
                 std::size_t word_count);

// The names of the commands that work in this edition, in the order of the help (for a
// front end that completes what is typed).
std::vector<std::string_view> command_names();
