#include "datafile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "regular_file.h"

std::FILE* open_datafile(const char* name) {
    std::FILE* const stream = open_regular_file(name, O_RDWR | O_APPEND | O_CREAT, "a+");
    // Every line reads the file from start to end: a hint for the system's read-ahead, kept
    // by the open file for all of them (no harm if refused).
    if (stream) posix_fadvise(fileno(stream), 0, 0, POSIX_FADV_SEQUENTIAL);
    return stream;
}

void replace_datafile(datafile_in_use& datafile, std::FILE* stream, std::string_view name) {
    datafile.stream.reset(stream);
    datafile.name = name;
}

// Whether `name` refers to the file open behind `stream`.
static bool names_open_file(const std::string& name, std::FILE* stream) {
    struct stat by_name;
    struct stat opened;
    return stat(name.c_str(), &by_name) == 0 && fstat(fileno(stream), &opened) == 0 &&
           by_name.st_dev == opened.st_dev && by_name.st_ino == opened.st_ino;
}

bool follow_datafile_name(datafile_in_use& datafile) {
    if (datafile.name.empty() || names_open_file(datafile.name, datafile.stream.get())) {
        return true;
    }
    std::FILE* stream = open_datafile(datafile.name.c_str());
    if (!stream) return false;
    datafile.stream.reset(stream);
    return true;
}

static void on_file_size_signal(int) {}

void ignore_file_size_signal() {
    struct sigaction action {};
    if (sigaction(SIGXFSZ, nullptr, &action) != 0 || action.sa_handler == SIG_IGN) return;
    action.sa_handler = on_file_size_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGXFSZ, &action, nullptr);
}

// Whether the file behind `fd` is non-empty and its last byte is not a line end.
static bool lacks_final_line_end(int fd) {
    struct stat status;
    if (fstat(fd, &status) != 0 || status.st_size == 0) return false;
    char last = '\n';
    return pread(fd, &last, 1, status.st_size - 1) == 1 && last != '\n';
}

// Programs appending to one datafile take turns, so that the check for a missing last line
// end, the write and the cut-off of a partial entry never interleave with another program's
// append. An append takes microseconds; a lock held for more than about a second belongs to
// some other program, which must not stall the dialogue, so the append then goes ahead
// without its turn, as it does where the file system offers no locks.
static bool take_append_turn(int fd) {
    for (int attempt = 0; attempt < 5000; ++attempt) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        usleep(200);
    }
    return false;
}

// Writes `entry` (which begins with a line end) at the end of the file, without that line end
// when the file already ends with one; cuts a partial entry off again.
static append_result write_entry(int fd, std::string_view entry) {
    if (!lacks_final_line_end(fd)) entry.remove_prefix(1);
    // One write to a file opened for appending: another program appending at the same time
    // cannot land in the middle of the entry.
    ssize_t written;
    do {
        written = write(fd, entry.data(), entry.size());
    } while (written < 0 && errno == EINTR);
    if (written == static_cast<ssize_t>(entry.size())) return append_result::ok;

    if (written > 0) {
        // Cut off the partial entry, but only while it is still the end of the file.
        const off_t after = lseek(fd, 0, SEEK_CUR);
        struct stat status;
        if (after >= written && fstat(fd, &status) == 0 && status.st_size == after) {
            if (ftruncate(fd, after - written) != 0) { /* nothing more can be done */
            }
        }
    }
    return append_result::failed;
}

append_result append_entry(std::FILE* stream, std::string_view answer,
                           std::string_view keyword_part) {
    std::string entry;
    entry.reserve(answer.size() + keyword_part.size() + 3);
    entry += '\n';
    entry += answer;
    entry += '|';
    entry += keyword_part;
    entry += '\n';

    const int fd = fileno(stream);
    const bool turn = take_append_turn(fd);
    const append_result result = write_entry(fd, entry);
    if (turn) flock(fd, LOCK_UN);
    return result;
}
