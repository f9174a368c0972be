// Work for the authoring tools shared out to threads: task(i) for i from 0 to count - 1,
// each on a thread of its own, the calling thread taking task 0 and any that no thread
// could be started for.
#pragma once

#include <algorithm>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

#include "datafile_parts.h"

// How many threads suit work of `units` units: one per processor the program may run on,
// at most 32.
inline std::size_t threads_for(std::size_t units) {
    return std::clamp<std::size_t>(std::min<std::size_t>(usable_processors(), units), 1, 32);
}

template <class Task>
void run_side_by_side(std::size_t count, const Task& task) {
    std::vector<std::thread> helpers;
    std::size_t started = 1;
    try {
        for (; started < count; ++started)
            helpers.emplace_back(task, started);
    } catch (const std::system_error&) {
        // No thread to be had: this thread runs what is left.
    }
    for (std::size_t rest = started; rest < count; ++rest)
        task(rest);
    if (count > 0) task(0);
    for (std::thread& helper : helpers)
        helper.join();
}
