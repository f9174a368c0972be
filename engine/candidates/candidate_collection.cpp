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
#include "datafile_parts.h"
#include "datafile_scan.h"
#include "line_words.h"
#include "part_threads.h"

// With one thread, the scan's list is the line's. With several, each thread scans parts
// into a list of its own, and the lists are merged (candidate_merge.h).

namespace {

// One read buffer for each thread that can scan at the same time, kept for the program's
// life: made for each line, their pages would be mapped and faulted in again every time.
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

void scan_parts(thread_scan& scan, std::size_t thread, part_plan& plan, const line_words& words) {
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
line_candidates collect_in_parts(std::FILE* datafile, std::string_view line,
                                 std::optional<std::size_t> parts, part_scanning how) {
    line_candidates candidates = start_line_candidates();
    const line_words words = words_of_line(line);
    if (words.words.empty()) return candidates;
    const int fd = fileno(datafile);
    const off_t size = datafile_size(fd);
    const std::size_t part_count =
        parts ? std::clamp<std::size_t>(*parts, 1, MAX_DATAFILE_PARTS) : datafile_part_count(size);
    const std::size_t threads = how == part_scanning::side_by_side
                                    ? part_thread_count(part_count)
                                    : std::min(part_count, MAX_PART_THREADS);
    part_plan plan{fd, size, part_count, threads, how};
    thread_scans scans;
    if (threads == 1) {
        scan_parts(scans[0], 0, plan, words);
        if (scans[0].out_of_memory) throw std::bad_alloc();
        candidates.lists[0].candidates = std::move(scans[0].found);
        candidates.texts = std::move(scans[0].texts);
        return candidates;
    }
    after_merge merged;
    const auto between = [&]() noexcept { sum_up_merge(merged, scans, threads); };
    run_in_four_steps(
        threads, how == part_scanning::side_by_side,
        [&](std::size_t i) { scan_parts(scans[i], i, plan, words); },
        [&](std::size_t i) { merge_bucket(scans, threads, i); }, between,
        [&](std::size_t i) { finish_list(merged, scans[i], i); });
    return merged_candidates(scans, threads, merged);
}

}  // namespace

line_candidates collect_candidates(std::FILE* datafile, std::string_view line) {
    return collect_in_parts(datafile, line, std::nullopt, part_scanning::side_by_side);
}

line_candidates collect_candidates_in_parts(std::FILE* datafile, std::string_view line,
                                            std::size_t parts, part_scanning how) {
    return collect_in_parts(datafile, line, parts, how);
}
