// Choosing the reply from the line's candidates: the most hits win, a tie is broken by one
// random draw, and the debug listing of the candidates comes first when it is on.
#pragma once

#include <cstdint>
#include <string>

// The answer chosen by choose_reply; empty when there is none.
extern std::string reply;

// Whether the candidate listing is written before each answer (toggled by /debug).
extern bool debug_mode;

// Writes the debug listing when debug_mode is on and sets `reply` from the candidates.
void choose_reply();
