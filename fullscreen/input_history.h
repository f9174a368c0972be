// The lines typed in this run, for Up and Down at the input line. Kept in memory only.
#pragma once

#include <cstddef>
#include <string>

inline constexpr std::size_t HISTORY_LINES = 500;

// Remembers a line sent (without its line end); empty lines are not kept, nor a line
// equal to the newest one. The oldest lines go beyond HISTORY_LINES.
void history_add(const std::string& line);

// A new line is being typed: the next Up gives the newest line.
void history_start_line();

// Up (-1): the line before the one shown; Down (+1): the one after it, and past the
// newest an empty line. False when there is nothing to go to.
bool history_recall(int step, std::string& line);
