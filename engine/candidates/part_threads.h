// The threads that scan the parts of a large datafile side by side, and the runner of the
// four steps they take in turn (scan, merge, one step between on a single thread, finish),
// which does the work of a thread that cannot be started in its place. Each thread runs on
// a stack of its own, mapped once for the life of the program: mapping a stack for every
// thread takes the address space's lock, for which the threads already scanning contend
// with their page faults, and starting fifteen threads that way took milliseconds, as long
// as their scan.
#pragma once

#include <pthread.h>

#include <array>
#include <barrier>
#include <cstddef>
#include <new>
#include <optional>

// At most this many threads scan side by side. The calling thread hands the work out and
// waits: working beside them, it kept the first thread it started from its processor until
// it stopped, as the scheduler placed that thread there.
inline constexpr std::size_t MAX_PART_THREADS = 32;

// The process's memory settings for the scanning threads, made first thing by each program's
// main (and the benchmarks'): one memory arena for all threads, whose heap grows in large
// steps (part_threads.cpp says how large). The threads allocate rarely (a list or a text
// chunk that grows); an arena of their own would be mapped, and partly unmapped again, as
// each first allocates, which stalls the threads already scanning, and each would keep
// memory of its own.
void use_one_memory_arena();

// Gives the memory that a line freed back to the system, but for a small working set: the
// heap grows in those large steps, and freed pages would stay with the program while it
// waits for the next line. The front ends call it when they are about to wait for input,
// not after every line: a line read from a pipe that holds more, or the last one before the
// program ends, would only pay for it (on a line of 400,000 distinct answers, the trim took
// a tenth of the whole run of the program).
void give_back_free_memory();

// The threads of one scan: thread i (from 0) runs work(i).
struct part_threads {
    struct thread {
        part_threads* owner = nullptr;
        std::size_t number = 0;
        pthread_t handle{};
        bool started = false;
    };
    void (*run)(const void* work, std::size_t number) = nullptr;
    const void* work = nullptr;
    std::array<thread, MAX_PART_THREADS> threads{};
};

// Starts threads 0 to count - 1 on `threads.run`; one that cannot be started (no memory, no
// thread to be had) is left not `started`, for the caller to do its work.
void start_each_part_thread(part_threads& threads, std::size_t count);

// Waits for every started thread to end.
void join_part_threads(part_threads& threads);

// Gives the threads' stacks back to the system (while no thread runs), for a line that the
// threads could not answer for want of memory; the next threads map them again.
void release_part_thread_stacks();

// Starts work(i) for each i from 0 to count - 1 (at most MAX_PART_THREADS). `work` must
// outlive the threads: join them before it goes.
template <class Work>
void start_part_threads(part_threads& threads, std::size_t count, const Work& work) {
    threads.work = &work;
    threads.run = [](const void* w, std::size_t i) { (*static_cast<const Work*>(w))(i); };
    start_each_part_thread(threads, count);
}

// Runs scan(i) for each thread i; once every thread has scanned, merge(i); once every
// thread has merged, between(), on one thread; then last(i). Side by side on threads of
// their own while this one waits, the work of a thread that cannot be started done here in
// its place; or all here in turn.
template <class Scan, class Merge, class Between, class Last>
void run_in_four_steps(std::size_t count, bool side_by_side, const Scan& scan, const Merge& merge,
                       const Between& between, const Last& last) {
    std::optional<std::barrier<>> all_scanned;
    std::optional<std::barrier<Between>> all_merged;
    if (side_by_side && count > 1) {
        try {
            all_scanned.emplace(static_cast<std::ptrdiff_t>(count));
            all_merged.emplace(static_cast<std::ptrdiff_t>(count), between);
        } catch (const std::bad_alloc&) {
            all_scanned.reset();  // no barriers to be had: the work is done here in turn
        }
    }
    if (!all_scanned || !all_merged) {
        for (std::size_t i = 0; i < count; ++i)
            scan(i);
        for (std::size_t i = 0; i < count; ++i)
            merge(i);
        between();
        for (std::size_t i = 0; i < count; ++i)
            last(i);
        return;
    }
    const auto all_steps = [&](std::size_t i) {
        scan(i);
        all_scanned->arrive_and_wait();
        merge(i);
        all_merged->arrive_and_wait();
        last(i);
    };
    part_threads threads;
    start_part_threads(threads, count, all_steps);
    // This thread stands in for those that did not start: for the barriers, as one of them,
    // the others dropped (before it arrives, no step can go on without their work).
    bool stands_in = false;
    for (std::size_t i = 0; i < count; ++i) {
        if (threads.threads[i].started) continue;
        if (stands_in) {
            all_scanned->arrive_and_drop();
            all_merged->arrive_and_drop();
        }
        stands_in = true;
    }
    if (stands_in) {
        const auto here = [&](const auto& step) {
            for (std::size_t i = 0; i < count; ++i) {
                if (!threads.threads[i].started) step(i);
            }
        };
        here(scan);
        all_scanned->arrive_and_wait();
        here(merge);
        all_merged->arrive_and_wait();
        here(last);
    }
    join_part_threads(threads);
}
