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

// A part is worth handing out from this size on: taking one costs a few microseconds, and
// scanning this much some tens. Against parts of 1 MiB, one per thread at 10 MB, the
// program answering 20 lines on all fifteen processors took 0.92 of the time at 5 MB, 0.89
// at 10 MB, 0.94 at 30 MB (a single line: 0.98 to 1.05, within the noise), side by side on
// a machine that other work kept busy, where a thread that waits for a processor held up
// the others until it had scanned its one part.
inline constexpr off_t MIN_DATAFILE_PART_BYTES = off_t{256} << 10;

// One thread scans for each this many bytes of the file, no more than the processors.
inline constexpr off_t DATAFILE_BYTES_PER_THREAD = off_t{1} << 20;

// A second thread is worth starting from this size on. The whole program on all fifteen
// processors against one (the line "please tell me about your garden and the travel
// plans", once and 20 times over, medians of 15 side-by-side runs, the machine shared with
// other work: figures within about 10 % of 1 are alike, as the one-thread sizes show, 1 to
// 4 MB giving 0.82 to 1.11), with the threads kept from line to line: 5 MB (4 threads)
// took 0.80 to 0.87 of one processor's time for one line and 0.62 to 0.84 for 20, 10 MB
// 0.72 to 0.78 and 0.36, 30 MB 0.48 to 0.58 and 0.22, 100 MB 0.27 to 0.32 and 0.17 to 0.34,
// 1 GB 0.15 to 0.16 and 0.21. Threads from 1.5 MiB on did not pay: at 3 MB, two threads
// took 1.02 and 0.99 of one thread's time for one line and 1.08 for 20.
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

// How many threads scan a file of `size` bytes side by side: one for a file of less than
// MIN_THREADED_DATAFILE_BYTES or a program confined to one processor; otherwise one per
// DATAFILE_BYTES_PER_THREAD, no more than the processors this program may run on or
// MAX_PART_THREADS.
std::size_t datafile_thread_count(off_t size);

// How many parts to scan a file of `size` bytes in: one where one thread scans it;
// otherwise one per MIN_DATAFILE_PART_BYTES, but no more than PARTS_PER_THREAD for each
// thread.
std::size_t datafile_part_count(off_t size);

// How many threads scan `parts` parts side by side: one per part, no more than the
// processors this program may run on or MAX_PART_THREADS.
std::size_t part_thread_count(std::size_t parts);
