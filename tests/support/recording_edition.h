// An edition I/O for engine tests: typed lines come from a queue and everything written is
// recorded, so that a test can run the real engine against a real datafile in-process.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "line_candidates.h"
#include "session.h"

extern std::string recorded_output;          // everything ui_write wrote
extern std::deque<std::string> typed_lines;  // what ui_read_line returns next

// Thrown by ui_exit (shutdown ends with it), so that a test sees the program end without the
// process ending.
struct program_ended {
    int status;
};

// A line's candidates as the debug listing gives them: text and hits, in report order.
using listed_answers = std::vector<std::pair<std::string, std::uint32_t>>;
listed_answers listed_candidates(const line_candidates& line);

// A session on the datafile `path` (opened as the programs open it), debug mode off;
// empties the record.
session use_datafile(const std::string& path);
