// What the conversation keeps from one typed line to the next. The front end makes one when
// the program starts and hands it to every line; nothing else of a line outlives it.
#pragma once

#include "datafile.h"

struct session {
    // Opened at start-up (open_datafile_at_start), replaced by /file, closed by shutdown.
    datafile_in_use datafile;
    // Whether the candidate listing is written before each answer (toggled by /debug).
    bool debug_mode = false;
};
