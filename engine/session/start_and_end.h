// The engine's start and end: the datafile opened at start-up, the orderly exit, and the
// exits when memory runs out. The front ends only give their screen back and end the
// process (ui_end_screen, ui_close_screen, ui_exit in edition_io.h).
#pragma once

#include "session.h"

// Makes `name` the session's datafile at start-up. When it cannot be opened, the screen is
// given back, "Could not open '<name>' .Aborting \n" goes to standard output and the reason,
// after `program`, to standard error ("quazzle: quazzle.dat: Permission denied"), and the
// program ends with status 1.
void open_datafile_at_start(session& conversation, const char* program, const char* name);

// Why `name` could not be opened as a datafile (`error`, an errno value), in a line of its
// own on standard error after `program`: "quazzle: my.dat: Permission denied".
void report_open_failure(const char* program, const char* name, int error);

// Closes the session's datafile.
void close_session(session& conversation);

// The orderly exit: closes the session, ends the screen with a last "\n", exits with
// status 0.
[[noreturn]] void shutdown(session& conversation);

// Memory ran out while a line was answered: the screen is given back and `message` written
// to standard output. `orderly` then exits as shutdown does; otherwise the datafile is
// closed and the program exits at once with status 1.
[[noreturn]] void out_of_memory(session& conversation, const char* message, bool orderly);
