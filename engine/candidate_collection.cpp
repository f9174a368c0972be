#include "candidate_collection.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <barrier>
#include <cstdio>
#include <new>
#include <optional>

#include "adding_candidates.h"
#include "candidates.h"
#include "datafile.h"
#include "datafile_parts.h"
#include "datafile_scan.h"
#include "line_words.h"
#include "part_threads.h"
#include "start_and_end.h"

namespace {

// What one thread's scanning gives, kept apart from the other threads scanning at the same
// time: they share only the line's words, which nobody changes while they run.
struct part_scan {
    std::vector<candidate> found;  // the answers of the parts it scanned, each once
    candidate_texts texts;
    candidate_index by_text;
    bool out_of_memory = false;
};

using part_scans = std::array<part_scan, MAX_PART_THREADS>;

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

void scan_parts(part_scan& scan, std::size_t thread, part_plan& plan, const line_words& words) {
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
            for_each_datafile_keyword(plan.fd, nth_datafile_part(plan.size, plan.parts, part),
                                      part_buffers[thread], words.fingerprint, on_keyword);
        }
    } catch (const std::bad_alloc&) {
        scan.out_of_memory = true;  // reported once every thread has ended
    }
    scan.by_text.clear();  // the answers are distinct: the index has done its work
}

// Runs scan(i) for each thread i and then, once every thread has scanned, merge(i): side by
// side, thread 0 being this one, the work of a thread that cannot be started done here; or
// all here in turn.
template <class Scan, class Merge>
void for_each_thread_in_two_steps(std::size_t count, part_scanning how, const Scan& scan,
                                  const Merge& merge) {
    std::optional<std::barrier<>> all_scanned;
    if (how == part_scanning::side_by_side && count > 1) {
        try {
            all_scanned.emplace(static_cast<std::ptrdiff_t>(count));
        } catch (const std::bad_alloc&) {
            // no barrier to be had: the threads' work is done here in turn
        }
    }
    if (!all_scanned) {
        for (std::size_t i = 0; i < count; ++i)
            scan(i);
        for (std::size_t i = 0; i < count; ++i)
            merge(i);
        return;
    }
    const auto both_steps = [&](std::size_t i) {
        scan(i);
        all_scanned->arrive_and_wait();
        merge(i);
    };
    part_threads threads;
    start_part_threads(threads, count, both_steps);
    for (std::size_t i = 1; i < count; ++i) {
        if (!threads.threads[i].started) all_scanned->arrive_and_drop();
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (i == 0 || !threads.threads[i].started) scan(i);
    }
    all_scanned->arrive_and_wait();
    for (std::size_t i = 0; i < count; ++i) {
        if (i == 0 || !threads.threads[i].started) merge(i);
    }
    join_part_threads(threads);
}

// The candidates of all threads numbered one after another from 1, as the merge's index
// names them.
struct numbered_candidates {
    part_scans& scans;
    std::size_t count;
    std::array<std::uint64_t, MAX_PART_THREADS + 1> before{};  // candidates of earlier threads

    numbered_candidates(part_scans& all, std::size_t threads) : scans(all), count(threads) {
        for (std::size_t i = 0; i < count; ++i)
            before[i + 1] = before[i] + scans[i].found.size();
    }

    std::size_t thread_of(std::uint64_t number) const {
        std::size_t i = 0;
        while (before[i + 1] < number)
            ++i;
        return i;
    }
    candidate& operator[](std::uint64_t number) const {
        const std::size_t i = thread_of(number);
        return scans[i].found[number - before[i] - 1];
    }
    std::string_view text(std::uint64_t number) const {
        const std::size_t i = thread_of(number);
        return scans[i].texts.text(scans[i].found[number - before[i] - 1].text_start);
    }
};

// Which of `buckets` merges the answers with this hash: its top bits, as the index's slots
// take the bottom ones.
std::size_t bucket_of(std::uint32_t hash, std::size_t buckets) {
    return static_cast<std::size_t>((std::uint64_t{hash} * buckets) >> 32);
}

// Merges the candidates of one bucket of hashes, over all threads: an answer found by
// several threads keeps the candidate of the first, which takes the others' hits and the
// earliest first report; the others are left with no hits. Each answer lies in one bucket,
// so the buckets are merged side by side without touching each other's candidates.
void merge_bucket(const numbered_candidates& all, std::size_t bucket) {
    part_scan& own = all.scans[bucket];
    if (own.out_of_memory) return;
    const std::size_t buckets = all.count;
    candidate_index index;
    try {
        // The index numbers candidates in 32 bits.
        if (all.before[all.count] >= UINT32_MAX) throw std::bad_alloc();
        std::size_t in_index = 0;
        index.make_room(all.before[all.count] / buckets);
        for (std::size_t i = 0; i < all.count; ++i) {
            std::vector<candidate>& found = all.scans[i].found;
            for (std::size_t k = 0; k < found.size(); ++k) {
                candidate& c = found[k];
                if (bucket_of(c.text_hash, buckets) != bucket) continue;
                index.make_room(in_index + 1);
                // The texts are read only for equal hashes: they lie in other threads' caches.
                candidate_index::slot& slot = index.find_by(c.text_hash, [&](std::uint32_t number) {
                    return all.text(number) == all.scans[i].texts.text(c.text_start);
                });
                if (slot.number == 0) {
                    slot = {c.text_hash, static_cast<std::uint32_t>(all.before[i] + k + 1)};
                    ++in_index;
                    continue;
                }
                candidate& first = all[slot.number];
                first.hits += c.hits;
                first.first_report = std::min(first.first_report, c.first_report);
                c.hits = 0;
            }
        }
    } catch (const std::bad_alloc&) {
        own.out_of_memory = true;
    }
}

// Makes the merged candidates of all threads the line's; the texts stay where their thread
// put them.
void take_merged_candidates(part_scans& scans, std::size_t count) {
    candidate_texts texts = std::move(scans[0].texts);
    if (count == 1) {
        set_line_candidates(std::move(scans[0].found), std::move(texts));
        return;
    }
    std::vector<candidate> merged;
    try {
        std::size_t total = 0;
        for (std::size_t i = 0; i < count; ++i) {
            total += static_cast<std::size_t>(
                std::count_if(scans[i].found.begin(), scans[i].found.end(),
                              [](const candidate& c) { return c.hits != 0; }));
        }
        merged.reserve(total);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint64_t shift = i == 0 ? 0 : texts.take_over(scans[i].texts);
            for (candidate c : scans[i].found) {
                if (c.hits == 0) continue;  // merged into another thread's
                c.text_start += shift;
                merged.push_back(c);
            }
            scans[i] = part_scan{};
        }
    } catch (const std::bad_alloc&) {
        out_of_memory(">> Oops, no memory... \n", true);
    }
    set_line_candidates(std::move(merged), std::move(texts));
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
    part_scans scans;
    for_each_thread_in_two_steps(
        threads, how, [&](std::size_t i) { scan_parts(scans[i], i, plan, words); },
        [&](std::size_t i) {
            if (threads > 1) merge_bucket(numbered_candidates(scans, threads), i);
        });
    for (std::size_t i = 0; i < threads; ++i) {
        if (scans[i].out_of_memory) out_of_memory(">> Oops, no memory... \n", true);
    }
    take_merged_candidates(scans, threads);
}

}  // namespace

void collect_candidates(std::string_view line) {
    collect_in_parts(line, std::nullopt, part_scanning::side_by_side);
}

void collect_candidates_in_parts(std::string_view line, std::size_t parts, part_scanning how) {
    collect_in_parts(line, parts, how);
}
