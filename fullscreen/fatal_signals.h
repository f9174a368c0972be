// Giving the terminal back when a signal ends the program.
#pragma once

// Makes every signal that would end the program restore the terminal first: the modes it
// had before the console took it over, the normal rendition, a visible cursor and the
// terminal's own screen; the program then ends by the same signal, so that whoever started
// it still sees how it ended. Signals the program was started with ignored stay ignored.
// Call once, right after console_start.
void restore_terminal_on_fatal_signals();
