// Choosing the reply from the line's candidates: the most hits win, a tie is broken by one
// random draw, and the debug listing of the candidates comes first when it is on.
#pragma once

#include <string>

#include "line_candidates.h"

// The answer with the most hits among the line's candidates, one drawn at random among
// several (tie_break.h); empty when there are none. With `debug_listing`, the candidates are
// written first, in report order with their hits. May throw std::bad_alloc.
std::string choose_reply(const line_candidates& line, bool debug_listing);
