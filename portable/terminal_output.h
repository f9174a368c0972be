// Standard output of the portable program.
#pragma once

// Whether standard output is a terminal; asked anew at every call.
bool output_is_terminal();
