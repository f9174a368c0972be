// Whether standard output is a terminal; asked anew at every call.
#pragma once

bool output_is_terminal();
