// The terminal's input as the operating system sees it, beside what curses reads.
#pragma once

// Waits up to `milliseconds` for input; true when the terminal's input has ended or
// failed (hung up, closed), so that no key can ever come.
bool terminal_input_ended(int milliseconds);
