/*
 * Turns a file's size into a thread count, capped by the usable processors, and that into a part
 * count.
 */
#include "datafile_parts.h"

#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <thread>

std::size_t usable_processors() {
#ifdef __linux__
    cpu_set_t allowed;
    // Fails where the machine has more processors than `cpu_set_t` holds; the count below then
    // ignores confinement.
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        return static_cast<std::size_t>(CPU_COUNT(&allowed));
    }
#endif
    return std::thread::hardware_concurrency();
}

off_t datafile_size(int fd) {
    struct stat status;
    // A size of 0 leads to one thread and one part, which still reads to the file's end.
    return fstat(fd, &status) == 0 ? status.st_size : 0;
}

std::size_t datafile_thread_count(off_t size) {
    if (size < MIN_THREADED_DATAFILE_BYTES) return 1;
    return part_thread_count(static_cast<std::size_t>(size / DATAFILE_BYTES_PER_THREAD));
}

std::size_t datafile_part_count(off_t size) {
    const std::size_t threads = datafile_thread_count(size);
    if (threads == 1) return 1;
    const auto by_size = static_cast<std::size_t>(size / MIN_DATAFILE_PART_BYTES);
    // 10 MiB on 4 processors: 4 threads, min(40, 16) = 16 parts, if MAX_PART_THREADS allows 4.
    return std::min(by_size, PARTS_PER_THREAD * threads);
}

std::size_t part_thread_count(std::size_t parts) {
    // The lower bound covers zero parts and `hardware_concurrency` returning 0 for unknown.
    return std::clamp<std::size_t>(std::min(parts, usable_processors()), 1, MAX_PART_THREADS);
}
