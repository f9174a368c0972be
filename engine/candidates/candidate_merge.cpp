/*
 * Joins the threads' lists into one set of candidates without copying a text. A step reads what
 * all threads left in thread_scans, so it must be done for every thread before the next begins:
 * sort_by_bucket with as many buckets as threads, merge_bucket, sum_up_merge, finish_list,
 * merged_candidates. A copy merged into another candidate stays in its place with no hits, so
 * positions noted earlier still hold. Up to finish_list, lack of memory is noted in flags;
 * merged_candidates throws.
 */
#include "candidate_merge.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

namespace {

// Which of `buckets` merges the answers with this hash: its top bits, as the index's slots
// take the bottom ones.
std::size_t bucket_of(std::uint32_t hash, std::size_t buckets) {
    // Below `buckets` for any hash, as a hash is below 2^32: with 4 buckets, 0xC0000000 * 4 >> 32
    // is 3.
    return static_cast<std::size_t>((std::uint64_t{hash} * buckets) >> 32);
}

// The candidates of all threads numbered one after another from 1, as the merge's index
// names them.
struct numbered_candidates {
    thread_scans& scans;
    std::size_t count;
    std::array<std::uint64_t, MAX_PART_THREADS + 1> before{};  // candidates of earlier threads

    numbered_candidates(thread_scans& all, std::size_t threads) : scans(all), count(threads) {
        for (std::size_t i = 0; i < count; ++i)
            before[i + 1] = before[i] + scans[i].found.size();
    }

    // `number` must be from 1 to before[count], as nothing else stops the loop. With lists of 3
    // and 2, `before` is 0, 3, 5, and number 4 is in thread 1 at position 4 - 3 - 1 = 0.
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

}  // namespace

void sort_by_bucket(thread_scan& scan, std::size_t buckets) {
    candidate_list& found = scan.found;
    // Counted one place up, so that summing turns counts into starts: buckets of 2, 1 and 3 give
    // 0, 2, 3, 6.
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
                // Each swap settles one candidate for good, so there are no more swaps than
                // candidates. `home` is past b, as the buckets before b already hold all of
                // theirs.
                std::swap(found[next[b]], found[next[home]++]);
            }
        }
    }
    scan.bucket_starts = starts;
}

void merge_bucket(thread_scans& scans, std::size_t threads, std::size_t bucket) {
    thread_scan& own = scans[bucket];
    for (std::size_t i = 0; i < threads; ++i) {
        if (scans[i].out_of_memory) return;  // the line is answered again: merging is no use
    }
    const numbered_candidates all(scans, threads);
    candidate_index index;
    try {
        if (all.before[threads] >= UINT32_MAX) throw std::bad_alloc();  // numbered in 32 bits
        // Copies of an answer count too, so the table has room for the whole bucket and never
        // grows in the loop. An empty bucket gets no table, but then find is not called either.
        std::size_t in_bucket = 0;
        for (std::size_t i = 0; i < threads; ++i)
            in_bucket += scans[i].bucket_starts[bucket + 1] - scans[i].bucket_starts[bucket];
        const auto text_of = [&](std::uint32_t number) { return all.text(number); };
        index.make_room(in_bucket, text_of);
        for (std::size_t i = 0; i < threads; ++i) {
            thread_scan& scan = scans[i];
            for (std::size_t k = scan.bucket_starts[bucket]; k < scan.bucket_starts[bucket + 1];
                 ++k) {
                candidate& c = scan.found[k];
                // The texts are read only for equal hashes: they lie in other threads' caches.
                const auto text = [&] { return scan.texts.text(c.text_start); };
                const candidate_index::place place = index.find(c.text_hash, text, text_of);
                if (place.number == 0) {
                    index.put(place, text, c.text_hash,
                              static_cast<std::uint32_t>(all.before[i] + k + 1));
                    continue;
                }
                // In an earlier thread's list, as no list holds an answer twice. That does not
                // make its report the earlier one, hence the minimum: 3 hits first reported at 900
                // and 2 at 400 become 5 at 400.
                candidate& first = all[place.number];
                first.hits += c.hits;
                first.first_report = std::min(first.first_report, c.first_report);
                c.hits = 0;
            }
        }
    } catch (const std::bad_alloc&) {
        own.out_of_memory = true;
        return;
    }
    // The bucket's hits are final: its ties are counted while its candidates are at hand.
    for (std::size_t i = 0; i < threads; ++i) {
        thread_scan& scan = scans[i];
        for (std::size_t k = scan.bucket_starts[bucket]; k < scan.bucket_starts[bucket + 1]; ++k) {
            if (scan.found[k].hits != 0) own.bucket_ties.add(scan.found[k]);
        }
    }
}

void sum_up_merge(after_merge& merged, thread_scans& scans, std::size_t threads) noexcept {
    for (std::size_t i = 0; i < threads; ++i) {
        if (scans[i].out_of_memory) merged.out_of_memory = true;
        merged.ties.census.add(scans[i].bucket_ties);
    }
    merged.ties.pieces = tie_pieces::over(merged.ties.census.earliest, merged.ties.census.latest);
}

void finish_list(const after_merge& merged, thread_scan& scan) {
    if (merged.out_of_memory) return;
    const std::uint32_t tie_hits = merged.ties.census.hits;
    // A copy, as `merged` is shared and each thread counts its own list's ties.
    tie_pieces pieces = merged.ties.pieces;
    std::size_t ties = 0;
    scan.found.for_each([&](const candidate& c) {
        pieces.count(c, tie_hits);
        ties += c.hits != 0 && c.hits == tie_hits;
    });
    if (ties == 0) return;  // no starts: none of its ties in any piece
    std::vector<std::uint32_t>& starts = scan.ties.starts;
    try {
        if (scan.found.size() >= UINT32_MAX) throw std::bad_alloc();  // numbered in 32 bits
        starts.assign(TIE_PIECES + 1, 0);
        for (std::size_t p = 0; p < TIE_PIECES; ++p)
            starts[p + 1] = starts[p] + pieces.counts[p];
        scan.ties.numbers.resize(starts[TIE_PIECES]);
    } catch (const std::bad_alloc&) {
        // Set after sum_up_merge, so merged.out_of_memory does not show it: the scans' flags must
        // be looked at again before merged_candidates.
        scan.out_of_memory = true;
        return;
    }
    std::copy_n(starts.begin(), TIE_PIECES, pieces.counts.begin());  // where each piece goes on
    for (std::size_t k = 0; k < scan.found.size(); ++k) {
        const candidate& c = scan.found[k];
        // tie_hits is not 0 here, as ties were found, so merged copies stay out. The test must
        // pick the same candidates that pieces.count counted, or one piece would run into the
        // next.
        if (c.hits == tie_hits && pieces.holds(c.first_report)) {
            scan.ties.numbers[pieces.counts[pieces.piece_of(c.first_report)]++] =
                static_cast<std::uint32_t>(k);
        }
    }
}

line_candidates merged_candidates(thread_scans& scans, std::size_t threads, after_merge& merged) {
    line_candidates line;
    line.lists.reserve(threads);  // the steps that may fail, before anything is taken
    line.texts.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) {
        // Texts and list go in at the same index, as a text_start holds only within its own
        // thread's texts.
        line.texts.push_back(std::move(scans[i].texts));
        line.lists.push_back({std::move(scans[i].found), std::move(scans[i].ties)});
        const ties_by_piece& ties = line.lists.back().ties;
        if (ties.starts.empty()) continue;
        for (std::size_t p = 0; p < TIE_PIECES; ++p)
            merged.ties.pieces.counts[p] += ties.starts[p + 1] - ties.starts[p];
    }
    line.ties = std::move(merged.ties);
    return line;
}
