// Giving the terminal back when a signal ends the program.
#pragma once

#include <sys/types.h>

// Makes every signal that would end the program restore the terminal first: the modes it
// had before the console took it over, the normal rendition, a visible cursor and the
// terminal's own screen; the program then ends by the same signal, so that whoever started
// it still sees how it ended. Signals the program was started with ignored stay ignored.
// Call once, right after console_start.
void restore_terminal_on_fatal_signals();

// While a shell the program started runs on the terminal: the shell's process group, which
// a signal that ends the program ends as well (a hang-up, then a continue, so that a
// stopped shell sees it), the terminal then handed back to the program's own group. 0 when
// no shell runs.
void end_group_on_fatal_signal(pid_t group);
