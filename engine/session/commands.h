// The slash commands.
#pragma once

#include <cstddef>
#include <string_view>

// Carries out the command named by `first_word` (the line's first word, which begins with
// "/"). Returns false, having written nothing, when it names no command.
bool run_command(std::string_view first_word, std::string_view line, std::size_t word_count);
