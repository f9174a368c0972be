// Standard output of the portable program.
#pragma once

// Whether standard output is a terminal; asked anew at every call.
bool output_is_terminal();

// Ends the process with `status`, or with 1 after a line on standard error when some write
// to standard output failed (a full disk, a closed output), as well-kept tools do.
[[noreturn]] void end_program(int status);
