#include "candidate_collection.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "adding_candidates.h"
#include "candidate_merge.h"
#include "candidates.h"
#include "datafile.h"
#include "datafile_parts.h"
#include "datafile_scan.h"
#include "line_words.h"
#include "part_threads.h"
#include "start_and_end.h"

// With one thread, the scan's list is the line's. With several, each thread scans parts
// into a list of its own, and the lists are merged (candidate_merge.h).

namespace {

// One read buffer for each thread that can scan at the same time.
datafile_read_buffer part_buffers[MAX_PART_THREADS];

// Which parts of the file the threads scan: each takes the next part not yet taken as it
// finishes one (`next_part`); or, one thread after another, thread t takes parts t,
// t + threads, t + 2 threads...
struct part_plan {
    int fd;
    off_t size;
    std::size_t parts;
    std::size_t threads;
    part_scanning how;
    std::atomic<std::size_t> next_part{0};
};

void scan_parts(thread_list& scan, std::size_t thread, part_plan& plan, const line_words& words) {
    const auto on_keyword = [&](std::string_view answer, std::uint64_t line_start,
                                std::string_view keyword) {
        if (const line_word* word = words.find(keyword)) {
            add_to_candidate(
                scan.found, scan.texts, scan.by_text,
                match{answer, word->count, first_report_of(word->first_position, line_start)});
        }
    };
    try {
        for (std::size_t n = thread;; n += plan.threads) {
            const std::size_t part = plan.how == part_scanning::side_by_side
                                         ? plan.next_part.fetch_add(1, std::memory_order_relaxed)
                                         : n;
            if (part >= plan.parts) break;
            for_each_datafile_keyword(
                plan.fd, nth_datafile_part(plan.size, plan.parts, part), part_buffers[thread],
                words.fingerprint, on_keyword,
                plan.threads > 1 ? DATAFILE_PART_READ_SIZE : DATAFILE_READ_SIZE);
        }
    } catch (const std::bad_alloc&) {
        scan.out_of_memory = true;  // reported once every thread has ended
    }
    scan.by_text.clear();  // the answers are distinct: the index has done its work
    if (plan.threads > 1) sort_by_bucket(scan, plan.threads);
}

// The one pass over the datafile, in `parts` parts, or in as many as suit its size.
void collect_in_parts(std::string_view line, std::optional<std::size_t> parts, part_scanning how) {
    start_candidate_list();
    const line_words words = words_of_line(line);
    if (words.words.empty()) return;
    const int fd = fileno(datafile_stream);
    const off_t size = datafile_size(fd);
    const std::size_t part_count =
        parts ? std::clamp<std::size_t>(*parts, 1, MAX_DATAFILE_PARTS) : datafile_part_count(size);
    const std::size_t threads = how == part_scanning::side_by_side
                                    ? part_thread_count(part_count)
                                    : std::min(part_count, MAX_PART_THREADS);
    part_plan plan{fd, size, part_count, threads, how};
    thread_lists scans;
    if (threads == 1) {
        scan_parts(scans[0], 0, plan, words);
        if (scans[0].out_of_memory) out_of_memory(">> Oops, no memory... \n", true);
        std::vector<candidate_list> lists;
        try {
            lists.push_back(std::move(scans[0].found));
        } catch (const std::bad_alloc&) {
            out_of_memory(">> Oops, no memory... \n", true);
        }
        set_line_candidates(std::move(lists), std::move(scans[0].texts));
        return;
    }
    after_merge merged;
    const auto between = [&]() noexcept { sum_up_merge(merged, scans, threads); };
    run_in_three_steps(
        threads, how == part_scanning::side_by_side,
        [&](std::size_t i) { scan_parts(scans[i], i, plan, words); },
        [&](std::size_t i) { merge_bucket(scans, threads, i); }, between,
        [&](std::size_t i) { finish_list(merged, scans[i], i); });
    take_line_candidates(scans, threads, merged);
}

}  // namespace

void collect_candidates(std::string_view line) {
    collect_in_parts(line, std::nullopt, part_scanning::side_by_side);
}

void collect_candidates_in_parts(std::string_view line, std::size_t parts, part_scanning how) {
    collect_in_parts(line, parts, how);
}
