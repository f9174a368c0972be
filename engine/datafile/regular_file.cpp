#include "regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::FILE* open_regular_file(const char* name, int flags, const char* mode) {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the FIFO is then refused.
    const int opened = open(name, flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (opened < 0) return nullptr;
    // Had the program been started with standard input or output closed, the file would get
    // that number, and typed lines would be read from it or output written into it.
    const int fd =
        opened > STDERR_FILENO ? opened : fcntl(opened, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (fd != opened) close(opened);
    if (fd < 0) return nullptr;
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    std::FILE* stream = fdopen(fd, mode);
    if (!stream) close(fd);
    return stream;
}
