// --explain: lines read from standard input, each shown as the conversation answers it:
// the words the splitter cuts, every candidate answer by hits with the keywords and lines
// behind each hit, the ties, and the reply quazzle-portable gives at that point of a run.
#pragma once

#include <string>

// Explains every line of standard input against the datafile `name`, on standard output.
// Returns the exit status: 0, or 1 when the datafile could not be read (said on standard
// error after `program`).
int explain_replies(const char* program, const std::string& name);
