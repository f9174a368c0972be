// Splitting a large datafile into parts that are scanned side by side by several threads.
// A line belongs to the part in which its first byte lies, so every entry is seen exactly
// once whatever the part boundaries cut through.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <limits>

#include "part_threads.h"

// Parts are handed out to the threads as each finishes its last, so a file is cut into a few
// parts per thread: a thread that starts late or runs on a busy processor takes fewer.
inline constexpr std::size_t PARTS_PER_THREAD = 4;
inline constexpr std::size_t MAX_DATAFILE_PARTS = PARTS_PER_THREAD * MAX_PART_THREADS;

// A part is worth handing out from this size on: starting a thread costs tens of
// microseconds, a part this large takes a few hundred to scan.
inline constexpr off_t MIN_DATAFILE_PART_BYTES = off_t{1} << 20;

// A second thread is worth starting from this size on. Below it the threads' start, the
// merge of their lists and their stacks' first faults cost as much as they save: timed by
// the whole program on one processor against all fifteen (the line "please tell me about
// your garden and the travel plans", 40 times over, medians of 21 side-by-side runs), a
// 3 MB datafile in 2 parts took 0.81 to 1.04 of one processor's time, 4 MB in 3 parts
// 0.88 (a single line: 1.02), 5 MB in 4 parts 0.76 (a single line: 0.88), 10 MB 0.51,
// 30 MB 0.25, 100 MB 0.18. From here on one thread per MIN_DATAFILE_PART_BYTES: at 10 MB
// four threads took as long as nine (1.04), at 30 MB eight 1.07 of fifteen's time.
inline constexpr off_t MIN_THREADED_DATAFILE_BYTES = off_t{4} << 20;

// The processors this program may run on: fewer than the machine has when it is confined
// to some of them.
std::size_t usable_processors();

// The entries whose lines start at byte `from` or later and before byte `to`.
struct datafile_part {
    off_t from = 0;
    off_t to = std::numeric_limits<off_t>::max();
};

// Part `n` (from 0) of `count` parts of a file of `size` bytes. The last part runs on to
// the end of the file, however long it has grown since `size` was taken.
inline datafile_part nth_datafile_part(off_t size, std::size_t count, std::size_t n) {
    const off_t whole = static_cast<off_t>(count);
    const auto boundary = [&](std::size_t k) {  // size * k / count, without overflow
        const off_t kth = static_cast<off_t>(k);
        return size / whole * kth + size % whole * kth / whole;
    };
    datafile_part part{boundary(n), boundary(n + 1)};
    if (n + 1 == count) part.to = std::numeric_limits<off_t>::max();
    return part;
}

// The size of the file behind `fd`; 0 when it cannot be told.
off_t datafile_size(int fd);

// How many parts to scan a file of `size` bytes in: one for a file of less than
// MIN_THREADED_DATAFILE_BYTES or a program confined to one processor; otherwise one per
// MIN_DATAFILE_PART_BYTES, but no more than PARTS_PER_THREAD for each thread.
std::size_t datafile_part_count(off_t size);

// How many threads scan `parts` parts side by side: one per part, no more than the
// processors this program may run on or MAX_PART_THREADS.
std::size_t part_thread_count(std::size_t parts);
