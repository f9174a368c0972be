#include "open_failure.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "command_line.h"

void report_open_failure(const char* name, int error) {
    // A FIFO or a device opens fine and is then refused: no errno tells that.
    struct stat status;
    const bool irregular =
        stat(name, &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
    const char* reason = irregular ? "Not a regular file" : std::strerror(error);
    std::fprintf(stderr, "%s: %s: %s\n", program_name, name, reason);
}
