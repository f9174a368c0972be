/*
 * Opens the first datafile and ends the program; an exit with a message gives the screen back
 * before printing, and shutdown and out_of_memory share close_session.
 */
#include "start_and_end.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "datafile.h"
#include "edition_io.h"

// A FIFO or a device opens fine and is then refused: no errno tells that.
void report_open_failure(const char* program, const char* name, int error) {
    struct stat status;
    // When stat fails, or for a directory, the errno text stands.
    const bool irregular =
        stat(name, &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
    const char* reason = irregular ? "Not a regular file" : std::strerror(error);
    std::fprintf(stderr, "%s: %s: %s\n", program, name, reason);
}

void open_datafile_at_start(session& conversation, const char* program, const char* name) {
    if (std::FILE* stream = open_datafile(name)) {
        replace_datafile(conversation.datafile, stream, name);
        return;
    }
    // Saved first, because the screen and output calls below may change errno.
    const int error = errno;
    ui_end_screen();
    std::printf("Could not open '%s' .Aborting \n", name);
    report_open_failure(program, name, error);
    ui_exit(1);
}

void close_session(session& conversation) {
    conversation.datafile.stream.reset();
}

void shutdown(session& conversation) {
    close_session(conversation);
    ui_close_screen();
    ui_exit(0);
}

void out_of_memory(session& conversation, const char* message, bool orderly) {
    ui_end_screen();
    std::fputs(message, stdout);
    // shutdown does not return, so this path ends with status 0 and the rest runs only when
    // orderly is false.
    if (orderly) shutdown(conversation);
    close_session(conversation);
    std::exit(1);
}
