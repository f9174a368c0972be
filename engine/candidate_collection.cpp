#include "candidate_collection.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <barrier>
#include <cstdio>
#include <new>
#include <optional>
#include <utility>

#include "adding_candidates.h"
#include "candidates.h"
#include "datafile.h"
#include "datafile_parts.h"
#include "datafile_scan.h"
#include "line_words.h"
#include "part_threads.h"
#include "start_and_end.h"
#include "tie_census.h"

// With one thread, the scan's list is the line's. With several, each thread scans parts
// into a list of its own; then each merges one bucket of answer hashes over all the lists
// (an answer found by several threads lives on in one list, the others' copies left with
// no hits); then each moves the texts' starts of its list to where the joined arena will
// have them, and the lists are the line's.

namespace {

// What one thread's scanning gives, kept apart from the other threads scanning at the same
// time: they share only the line's words, which nobody changes while they run.
struct part_scan {
    candidate_list found;  // the answers of the parts it scanned, each once
    candidate_texts texts;
    candidate_index by_text;
    // Once scanned, `found` is in the order of the buckets that merge it: bucket b's from
    // bucket_starts[b] to bucket_starts[b + 1].
    std::array<std::size_t, MAX_PART_THREADS + 1> bucket_starts{};
    // As the thread merges its bucket: how many candidates of each thread's list it left
    // with no hits, and the ties among those it kept.
    std::array<std::size_t, MAX_PART_THREADS> merged_away{};
    tie_census bucket_ties;
    // Once every bucket is merged: the ties of its own list by pieces.
    ties_by_piece ties;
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

// Which of `buckets` merges the answers with this hash: its top bits, as the index's slots
// take the bottom ones.
std::size_t bucket_of(std::uint32_t hash, std::size_t buckets) {
    return static_cast<std::size_t>((std::uint64_t{hash} * buckets) >> 32);
}

// Puts the thread's candidates in the order of their buckets, in place (each goes straight
// to the next free place of its bucket), so that each bucket's merge reads only its own.
void sort_by_bucket(part_scan& scan, std::size_t buckets) {
    candidate_list& found = scan.found;
    std::array<std::size_t, MAX_PART_THREADS + 1> starts{};
    found.for_each([&](const candidate& c) { ++starts[bucket_of(c.text_hash, buckets) + 1]; });
    for (std::size_t b = 0; b < buckets; ++b)
        starts[b + 1] += starts[b];
    std::array<std::size_t, MAX_PART_THREADS> next{};
    std::copy_n(starts.begin(), buckets, next.begin());
    for (std::size_t b = 0; b < buckets; ++b) {
        while (next[b] < starts[b + 1]) {
            const std::size_t home = bucket_of(found[next[b]].text_hash, buckets);
            if (home == b) {
                ++next[b];
            } else {
                std::swap(found[next[b]], found[next[home]++]);
            }
        }
    }
    scan.bucket_starts = starts;
}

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

// Merges the candidates of one bucket of hashes over all threads: an answer found by
// several threads keeps the candidate of the first, which takes the others' hits and the
// earliest first report; the others are left with no hits. Each answer lies in one bucket,
// so the buckets are merged side by side without touching each other's candidates.
void merge_bucket(part_scans& scans, std::size_t threads, std::size_t bucket) {
    part_scan& own = scans[bucket];
    for (std::size_t i = 0; i < threads; ++i) {
        if (scans[i].out_of_memory) return;  // the program ends: merging is no use
    }
    const numbered_candidates all(scans, threads);
    candidate_index index;
    try {
        if (all.before[threads] >= UINT32_MAX) throw std::bad_alloc();  // numbered in 32 bits
        std::size_t in_bucket = 0;
        for (std::size_t i = 0; i < threads; ++i)
            in_bucket += scans[i].bucket_starts[bucket + 1] - scans[i].bucket_starts[bucket];
        index.make_room(in_bucket);
        for (std::size_t i = 0; i < threads; ++i) {
            part_scan& scan = scans[i];
            for (std::size_t k = scan.bucket_starts[bucket]; k < scan.bucket_starts[bucket + 1];
                 ++k) {
                candidate& c = scan.found[k];
                // The texts are read only for equal hashes: they lie in other threads' caches.
                candidate_index::slot& slot = index.find_by(c.text_hash, [&](std::uint32_t number) {
                    return all.text(number) == scan.texts.text(c.text_start);
                });
                if (slot.number == 0) {
                    slot = {c.text_hash, static_cast<std::uint32_t>(all.before[i] + k + 1)};
                    continue;
                }
                candidate& first = all[slot.number];
                first.hits += c.hits;
                first.first_report = std::min(first.first_report, c.first_report);
                c.hits = 0;
                ++own.merged_away[i];
            }
        }
    } catch (const std::bad_alloc&) {
        own.out_of_memory = true;
        return;
    }
    // The bucket's hits are final: its ties are counted while its candidates are at hand.
    for (std::size_t i = 0; i < threads; ++i) {
        part_scan& scan = scans[i];
        for (std::size_t k = scan.bucket_starts[bucket]; k < scan.bucket_starts[bucket + 1]; ++k) {
            if (scan.found[k].hits != 0) own.bucket_ties.add(scan.found[k]);
        }
    }
}

// What is worked out once every bucket is merged: where each thread's texts will start once
// the threads' arenas are one (with room made for all the chunks in the first arena), and
// the line's ties.
struct after_merge {
    std::array<std::uint64_t, MAX_PART_THREADS> text_shifts{};
    counted_ties ties;
    bool out_of_memory = false;
};

void sum_up_merge(after_merge& merged, part_scans& scans, std::size_t threads) noexcept {
    std::uint64_t shift = 0;
    for (std::size_t i = 0; i < threads; ++i) {
        if (scans[i].out_of_memory) merged.out_of_memory = true;
        merged.text_shifts[i] = shift;
        shift += scans[i].texts.chunks.size() * candidate_texts::CHUNK_BYTES;
        merged.ties.census.add(scans[i].bucket_ties);
    }
    merged.ties.pieces = tie_pieces::over(merged.ties.census.earliest, merged.ties.census.latest);
    if (merged.out_of_memory) return;
    try {
        // So that joining the arenas cannot fail.
        scans[0].texts.chunks.reserve(shift / candidate_texts::CHUNK_BYTES);
    } catch (const std::bad_alloc&) {
        merged.out_of_memory = true;
    }
}

// Makes the starts of thread i's texts what they will be in the joined arena, and counts
// and sorts its list's ties by pieces.
void finish_list(const after_merge& merged, part_scan& scan, std::size_t i) {
    if (merged.out_of_memory) return;
    const std::uint64_t shift = merged.text_shifts[i];
    const std::uint32_t tie_hits = merged.ties.census.hits;
    tie_pieces pieces = merged.ties.pieces;
    scan.found.for_each([&](candidate& c) {
        c.text_start += shift;
        pieces.count(c, tie_hits);
    });
    std::vector<std::uint32_t>& starts = scan.ties.starts;
    try {
        if (scan.found.size() >= UINT32_MAX) throw std::bad_alloc();  // numbered in 32 bits
        starts.assign(TIE_PIECES + 1, 0);
        for (std::size_t p = 0; p < TIE_PIECES; ++p)
            starts[p + 1] = starts[p] + pieces.counts[p];
        scan.ties.numbers.resize(starts[TIE_PIECES]);
    } catch (const std::bad_alloc&) {
        scan.out_of_memory = true;
        return;
    }
    std::copy_n(starts.begin(), TIE_PIECES, pieces.counts.begin());  // where each piece goes on
    for (std::size_t k = 0; k < scan.found.size(); ++k) {
        const candidate& c = scan.found[k];
        if (c.hits == tie_hits && pieces.holds(c.first_report)) {
            scan.ties.numbers[pieces.counts[pieces.piece_of(c.first_report)]++] =
                static_cast<std::uint32_t>(k);
        }
    }
}

// Runs scan(i) for each thread i; once every thread has scanned, merge(i); once every
// thread has merged, between(), on one thread; then last(i). Side by side on threads of
// their own while this one waits, the work of a thread that cannot be started done here in
// its place; or all here in turn.
template <class Scan, class Merge, class Between, class Last>
void for_each_thread_in_three_steps(std::size_t count, part_scanning how, const Scan& scan,
                                    const Merge& merge, const Between& between, const Last& last) {
    std::optional<std::barrier<>> all_scanned;
    std::optional<std::barrier<Between>> all_merged;
    if (how == part_scanning::side_by_side && count > 1) {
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
    for_each_thread_in_three_steps(
        threads, how, [&](std::size_t i) { scan_parts(scans[i], i, plan, words); },
        [&](std::size_t i) { merge_bucket(scans, threads, i); }, between,
        [&](std::size_t i) { finish_list(merged, scans[i], i); });
    if (merged.out_of_memory) out_of_memory(">> Oops, no memory... \n", true);
    std::vector<candidate_list> lists;
    try {
        lists.reserve(threads);
        merged.ties.lists.reserve(threads);
    } catch (const std::bad_alloc&) {
        out_of_memory(">> Oops, no memory... \n", true);
    }
    candidate_texts texts = std::move(scans[0].texts);
    for (std::size_t i = 0; i < threads; ++i) {
        if (i > 0) texts.take_over(scans[i].texts);  // room made by sum_up_merge
        if (scans[i].out_of_memory) out_of_memory(">> Oops, no memory... \n", true);
        lists.push_back(std::move(scans[i].found));
        merged.ties.lists.push_back(std::move(scans[i].ties));
    }
    for (const ties_by_piece& list : merged.ties.lists) {
        for (std::size_t p = 0; p < TIE_PIECES; ++p)
            merged.ties.pieces.counts[p] += list.starts[p + 1] - list.starts[p];
    }
    set_line_candidates(std::move(lists), std::move(texts), &merged.ties);
}

}  // namespace

void collect_candidates(std::string_view line) {
    collect_in_parts(line, std::nullopt, part_scanning::side_by_side);
}

void collect_candidates_in_parts(std::string_view line, std::size_t parts, part_scanning how) {
    collect_in_parts(line, parts, how);
}
