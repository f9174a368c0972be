// What a first run in an empty directory says: the datafile holds no entry yet, /new
// teaches one, and where the example datafile is installed.
#pragma once

#include <string_view>

// Two lines in the style of the programs' own messages, each with its line end.
extern const std::string_view EMPTY_DATAFILE_HINT;

// Whether the hint is due: the datafile `name` holds no entry (no line with a "|" and a
// line end) and no banner was shown.
bool empty_datafile_hint_due(const char* name, bool banner_shown);
