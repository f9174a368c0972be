// The scanning threads: the four steps of a line reach every thread in order, line after
// line on the same threads, whatever the number of threads a line asks for, and the threads
// that a line first needs are started then and kept.
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "part_threads.h"

namespace {

// The ids of this process's threads.
std::set<std::string> thread_ids() {
    std::set<std::string> ids;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks)) {
            if (entry->d_name[0] != '.') ids.insert(entry->d_name);
        }
        closedir(tasks);
    }
    return ids;
}

// What each step saw of the steps before it, as counts that every thread adds to.
struct step_counts {
    std::atomic<std::size_t> scanned{0}, merged{0}, between{0}, finished{0};
    std::atomic<std::size_t> merged_too_early{0}, between_too_early{0}, finished_too_early{0};
    std::vector<std::atomic<int>> runs_of_each;

    explicit step_counts(std::size_t count) : runs_of_each(count) {}
};

void run_one_line(std::size_t count, step_counts& counts) {
    run_in_four_steps(
        count, true,
        [&](std::size_t i) {
            ++counts.runs_of_each[i];
            ++counts.scanned;
        },
        [&](std::size_t) {
            if (counts.scanned != count) ++counts.merged_too_early;
            ++counts.merged;
        },
        [&]() noexcept {
            if (counts.merged != count) ++counts.between_too_early;
            ++counts.between;
        },
        [&](std::size_t) {
            if (counts.between != 1) ++counts.finished_too_early;
            ++counts.finished;
        });
}

// Lines of every thread count in turn, so that the pool grows and later lines take fewer
// threads than it has: each step starts only once every thread has ended the one before,
// the step between runs once, and every thread runs once a line.
TEST(PartThreads, EveryLineTakesItsFourStepsInOrder) {
    const std::vector<std::size_t> counts = {2, 5, 3, MAX_PART_THREADS, 2, 17, MAX_PART_THREADS};
    for (int round = 0; round < 100; ++round) {
        for (const std::size_t count : counts) {
            step_counts seen(count);
            run_one_line(count, seen);
            const std::string line =
                std::to_string(count) + " threads, round " + std::to_string(round);
            ASSERT_EQ(seen.scanned, count) << line;
            ASSERT_EQ(seen.merged, count) << line;
            ASSERT_EQ(seen.between, 1u) << line;
            ASSERT_EQ(seen.finished, count) << line;
            ASSERT_EQ(seen.merged_too_early + seen.between_too_early + seen.finished_too_early, 0u)
                << line;
            for (std::size_t i = 0; i < count; ++i)
                ASSERT_EQ(seen.runs_of_each[i], 1) << line << ", thread " << i;
        }
    }
}

// Lines of no work one after another, on all the threads there may be: a thread that ends
// one line last and finds the next handed out at once runs ahead of the hand-out, and must
// still see the threads it wakes given the line (else the line never ends).
TEST(PartThreads, ShortLinesInARowAllEnd) {
    for (int line = 0; line < 20000; ++line) {
        const std::size_t count = line % 3 == 0 ? MAX_PART_THREADS : 2 + line % 7;
        std::atomic<std::size_t> ran{0};
        run_in_four_steps(
            count, true, [&](std::size_t) { ++ran; }, [](std::size_t) {}, []() noexcept {},
            [](std::size_t) {});
        ASSERT_EQ(ran, count) << "line " << line;
    }
}

// The processor time this process has taken, on all its threads, in seconds.
double processor_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Threads that reach a step long before the last one watch for it only briefly, then
// sleep: while one thread's scan takes 400 ms, the seven others, waiting for it, take
// nearly no processor time (watching until it opened, they would take 2.8 s).
TEST(PartThreads, ThreadsWaitingLongAtAStepSleep) {
    constexpr std::size_t COUNT = 8;
    ASSERT_EQ(part_threads_ready(COUNT), COUNT);
    const double before = processor_seconds();
    std::atomic<std::size_t> finished{0};
    run_in_four_steps(
        COUNT, true,
        [](std::size_t i) {
            if (i == 0) std::this_thread::sleep_for(std::chrono::milliseconds(400));
        },
        [](std::size_t) {}, []() noexcept {}, [&](std::size_t) { ++finished; });
    const double taken = processor_seconds() - before;
    EXPECT_EQ(finished, COUNT);
    EXPECT_LT(taken, 0.2) << "seconds of processor time while the threads waited";
}

// The threads a line needs are started once, when a line first needs them, and kept: a
// later line that needs as many or fewer starts none and ends none. Released, they end, and
// the next line starts them anew.
TEST(PartThreads, ThreadsStartWhenALineFirstNeedsThemAndStay) {
    release_part_thread_stacks();  // whatever earlier tests in this process started
    ASSERT_EQ(part_threads_running(), 0u);
    // This process may have threads of its own (a sanitizer's), which stay.
    const std::set<std::string> at_start = thread_ids();
    const auto line_on = [](std::size_t count) {
        ASSERT_EQ(part_threads_ready(count), count);
        step_counts seen(count);
        run_one_line(count, seen);
        ASSERT_EQ(seen.finished, count);
    };
    line_on(2);
    const std::set<std::string> with_two = thread_ids();
    EXPECT_EQ(with_two.size(), at_start.size() + 2);
    line_on(6);
    const std::set<std::string> with_six = thread_ids();
    EXPECT_EQ(with_six.size(), at_start.size() + 6);
    for (const std::string& id : with_two)
        EXPECT_TRUE(with_six.contains(id)) << "thread " << id << " ended";
    for (int line = 0; line < 20; ++line) {
        line_on(line % 2 == 0 ? 2 : 6);
        ASSERT_EQ(thread_ids(), with_six) << "line " << line;
    }
    EXPECT_EQ(part_threads_running(), 6u);
    release_part_thread_stacks();
    EXPECT_EQ(thread_ids(), at_start);
    line_on(3);
    EXPECT_EQ(thread_ids().size(), at_start.size() + 3);
}

// A child forked while threads are parked has none of them: its exit, which ends the
// threads it has, ends at once instead of waiting for threads that only its parent has.
TEST(PartThreads, AChildForkedWithParkedThreadsExitsAtOnce) {
    ASSERT_EQ(part_threads_ready(4), 4u);
    step_counts seen(4);
    run_one_line(4, seen);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) std::exit(part_threads_running() == 0 ? 0 : 1);
    int status = 0;
    pid_t ended = 0;
    for (int waited_ms = 0; ended == 0 && waited_ms < 10000; waited_ms += 10) {
        ended = waitpid(child, &status, WNOHANG);
        if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the child's exit waited for threads it does not have";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
