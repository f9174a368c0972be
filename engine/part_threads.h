// The threads that scan the parts of a large datafile side by side. Each runs on a stack of
// its own, mapped once for the life of the program: mapping a stack for every thread takes
// the address space's lock, for which the threads already scanning contend with their page
// faults, and starting fifteen threads that way took milliseconds, as long as their scan.
#pragma once

#include <pthread.h>

#include <array>
#include <cstddef>

// At most this many threads scan side by side. The calling thread hands the work out and
// waits: working beside them, it kept the first thread it started from its processor until
// it stopped, as the scheduler placed that thread there.
inline constexpr std::size_t MAX_PART_THREADS = 32;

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

// Starts work(i) for each i from 0 to count - 1 (at most MAX_PART_THREADS). `work` must
// outlive the threads: join them before it goes.
template <class Work>
void start_part_threads(part_threads& threads, std::size_t count, const Work& work) {
    threads.work = &work;
    threads.run = [](const void* w, std::size_t i) { (*static_cast<const Work*>(w))(i); };
    start_each_part_thread(threads, count);
}
