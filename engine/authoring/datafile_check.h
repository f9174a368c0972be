// --check: a datafile read as the engine reads it, and every entry that does not do what
// its author most likely meant reported as "DATAFILE:LINE: warning: ...", then a summary.
#pragma once

#include <string>

// Checks the datafile `name`, writing the diagnostics and the summary to standard output.
// Returns the exit status: 0 when nothing was found, 1 when a warning was written or the
// file could not be read (said on standard error after `program`).
int check_datafile(const char* program, const std::string& name);
