// Handling a typed line: a command goes to the commands; any other line is echoed where the
// edition wants it, its candidates collected, the reply chosen and written, or the fallback
// text when there is none. engine/README.md follows a line through the files.
#pragma once

#include <string>

#include "candidate_collection.h"
#include "session.h"

// The entry for one typed line, normally ending with "\n"; answer_line may shorten it.
// The programs collect candidates in one pass; the benchmarks' reference program and the
// equivalence test pass collect_candidates_word_by_word.
void handle_line(session& conversation, std::string& line,
                 candidate_collector collect = collect_candidates);

// Answers a line that is not a command; true when a reply was written.
bool answer_line(session& conversation, std::string& line,
                 candidate_collector collect = collect_candidates);
