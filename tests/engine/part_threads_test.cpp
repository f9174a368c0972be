// The scanning threads: the four steps of a line reach every thread in order, line after
// line on the same threads, whatever the number of threads a line asks for, and the threads
// that a line first needs are started then and kept.
#include <dirent.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <set>
#include <string>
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

// The threads a line needs are started once, when a line first needs them, and kept: a
// later line that needs as many or fewer starts none and ends none.
TEST(PartThreads, ThreadsStartWhenALineFirstNeedsThemAndStay) {
    // Whatever earlier tests in this process started; and this process may have threads of
    // its own (a sanitizer's), which stay.
    const std::size_t running = part_threads_running();
    const std::set<std::string> at_start = thread_ids();
    const std::size_t fewer = running + 2, more = running + 6;
    if (more > MAX_PART_THREADS) GTEST_SKIP() << "the pool has all its threads already";
    ASSERT_EQ(part_threads_ready(fewer), fewer);
    step_counts first(fewer);
    run_one_line(fewer, first);
    const std::set<std::string> with_fewer = thread_ids();
    EXPECT_EQ(with_fewer.size(), at_start.size() + 2);
    ASSERT_EQ(part_threads_ready(more), more);
    step_counts second(more);
    run_one_line(more, second);
    const std::set<std::string> with_more = thread_ids();
    EXPECT_EQ(with_more.size(), at_start.size() + 6);
    for (const std::string& id : with_fewer)
        EXPECT_TRUE(with_more.contains(id)) << "thread " << id << " ended";
    for (int line = 0; line < 20; ++line) {
        const std::size_t count = line % 2 == 0 ? 2 : more;
        ASSERT_EQ(part_threads_ready(count), count);
        step_counts again(count);
        run_one_line(count, again);
        ASSERT_EQ(thread_ids(), with_more) << "line " << line;
    }
    EXPECT_EQ(part_threads_running(), more);
}

}  // namespace
