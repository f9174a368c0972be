// Opening the files the programs read and write as text (datafiles, the banner file).
#pragma once

#include <cstdio>

// Opens `name` with the open(2) `flags` (O_CREAT creates it with mode 0666 less the umask)
// and returns a stream in the fdopen `mode`, or null when it cannot be opened. Only a regular
// file, or a link to one, is accepted, and opening never blocks: a FIFO or a device such as
// /dev/zero can never stall the program. The descriptor is never one of the three standard
// ones, even when the program was started with one of them closed.
std::FILE* open_regular_file(const char* name, int flags, const char* mode);
