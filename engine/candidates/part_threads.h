// The threads that scan the parts of a large datafile side by side, and the runner of the
// four steps they take in turn (scan, merge, one step between on a single thread, finish).
// The threads are started when a line first needs them, each taking the line as it starts
// while the next is started, and kept for the program's life, parked between lines:
// starting nine threads took 0.3 to 0.4 ms, half as long as their first scan of a 10 MB
// datafile. Each runs on a stack of its own, mapped once: mapping a stack for every thread
// takes the address space's lock, for which the threads already scanning contend with their
// page faults. A parked thread sleeps in the kernel until it is woken; a thread waiting for
// the others between two steps watches for the step to open for at most 50 microseconds
// (part_threads.cpp says why), then sleeps too.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// At most this many threads scan side by side. The calling thread hands the work out and
// waits: when each line started its threads, working beside them, it kept the first thread
// it started from its processor until it stopped, as the scheduler placed that thread
// there; with the threads kept, doing a share of the work made no difference (0.97 to
// 1.01 of the time at 10 and 100 MB, one line or 20).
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

// Starts the threads that `wanted` threads side by side need and are not running yet (at
// most MAX_PART_THREADS), before any work is handed out, and gives how many of them there
// are: fewer than wanted when a thread cannot be started (no memory, no thread to be had).
// (hand_out_to_part_threads starts the threads a line needs itself, and tries again for
// each line.) Their signal mask blocks the signals sent to the program, so that one (a resize,
// an interrupt) reaches the thread that waits for the user, and leaves the signals of a
// fault open, which must reach the handler that gives the terminal back.
std::size_t part_threads_ready(std::size_t wanted);

// How many threads are running, parked or on a line.
std::size_t part_threads_running();

// Hands run(work, i) to thread i for each i from 0 to count - 1 (at most MAX_PART_THREADS),
// starting the threads not running yet, which take it as they start, and gives how many
// took it: threads 0 to that number - 1, fewer than `count` when a thread cannot be
// started. `work` must outlive the threads' run: wait_for_part_threads before it goes.
std::size_t hand_out_to_part_threads(std::size_t count,
                                     void (*run)(const void* work, std::size_t i),
                                     const void* work);

template <class Work>
std::size_t hand_out_to_part_threads(std::size_t count, const Work& work) {
    return hand_out_to_part_threads(
        count, [](const void* w, std::size_t i) { (*static_cast<const Work*>(w))(i); }, &work);
}

// Waits until every thread that took the work handed out has run it.
void wait_for_part_threads();

// Runs run(work, i) for each i from 0 to count - 1, side by side on the threads, the work
// of a thread that cannot be started done here, and returns when all have returned. For
// work that does not wait for the other threads' (which run_in_four_steps does).
void run_on_part_threads(std::size_t count, void (*run)(const void* work, std::size_t i),
                         const void* work);

template <class Work>
void run_on_part_threads(std::size_t count, const Work& work) {
    run_on_part_threads(
        count, [](const void* w, std::size_t i) { (*static_cast<const Work*>(w))(i); }, &work);
}

// Ends the threads, once they are parked, and gives their stacks back to the system, for a
// line that the threads could not answer for want of memory; the next threads start anew.
void release_part_thread_stacks();

// Where the threads of one line wait for each other between two steps: the last to arrive
// goes on at once, the others sleep until it opens the step.
struct step_latch {
    explicit step_latch(std::size_t threads) : to_arrive(static_cast<std::uint32_t>(threads)) {}
    std::atomic<std::uint32_t> to_arrive;
    std::atomic<std::uint32_t> opened{0};
};

// True for the thread that arrives last, which must then call open_step; the others have
// slept until it did. A thread that stands in for others arrives for all of them at once.
bool arrive_at_step(step_latch& step, std::size_t arrivals = 1);
void open_step(step_latch& step);

// Runs scan(i) for each thread i; once every thread has scanned, merge(i); once every
// thread has merged, between(), on one thread; then last(i). Side by side on the threads,
// this one doing the steps of the threads that cannot be started in their place, or all
// here in turn.
template <class Scan, class Merge, class Between, class Last>
void run_in_four_steps(std::size_t count, bool side_by_side, const Scan& scan, const Merge& merge,
                       const Between& between, const Last& last) {
    if (!side_by_side || count < 2) {
        for (std::size_t i = 0; i < count; ++i)
            scan(i);
        for (std::size_t i = 0; i < count; ++i)
            merge(i);
        between();
        for (std::size_t i = 0; i < count; ++i)
            last(i);
        return;
    }
    step_latch all_scanned(count);
    step_latch all_merged(count);
    const auto all_steps = [&](std::size_t i) {
        scan(i);
        if (arrive_at_step(all_scanned)) open_step(all_scanned);
        merge(i);
        if (arrive_at_step(all_merged)) {
            between();
            open_step(all_merged);
        }
        last(i);
    };
    const std::size_t taking = hand_out_to_part_threads(count, all_steps);
    if (taking < count) {
        const auto here = [&](const auto& step) {
            for (std::size_t i = taking; i < count; ++i)
                step(i);
        };
        here(scan);
        if (arrive_at_step(all_scanned, count - taking)) open_step(all_scanned);
        here(merge);
        if (arrive_at_step(all_merged, count - taking)) {
            between();
            open_step(all_merged);
        }
        here(last);
    }
    wait_for_part_threads();
}
