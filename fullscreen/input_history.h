// The lines typed in this run, for Up and Down at the input line, as readline keeps them:
// the line being typed and every recalled line edited stay as they were left until Return.
// Kept in memory only.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <string>

inline constexpr std::size_t HISTORY_LINES = 500;

struct input_history {
    std::deque<std::string> lines;  // sent, oldest first
    std::size_t back = 0;           // lines back from the newest that are shown; 0: none
    // While a line is typed: the lines as edited, by how far back they are (0: the line
    // being typed before Up was first pressed).
    std::map<std::size_t, std::string> edited;
};

// Remembers a line sent (without its line end); empty lines are not kept, nor a line
// equal to the newest one. The oldest lines go beyond HISTORY_LINES.
void history_add(input_history& history, const std::string& line);

// A new line is being typed: the next Up gives the newest line, and no edit is kept.
void history_start_line(input_history& history);

// Up (-1): the line before the one shown; Down (+1): the one after it, and past the
// newest the line that was being typed. `line` holds the line shown, which is kept as
// edited, and gets the line to show. False when there is nothing to go to.
bool history_recall(input_history& history, int step, std::string& line);
