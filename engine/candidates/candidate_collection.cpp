#include "candidate_collection.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "adding_candidates.h"
#include "candidate_merge.h"
#include "datafile_mapping.h"
#include "datafile_parts.h"
#include "datafile_scan.h"
#include "line_words.h"
#include "part_threads.h"

// With one thread, the scan's list is the line's. With several, each thread scans parts
// into a list of its own, and the lists are merged (candidate_merge.h).

namespace {

// One read buffer for each thread that scans at the same time, made as a line first needs
// it and kept for the next lines, so that only the buffers of threads that ran take memory.
// Mapped, not allocated: the pages come from the system as they are (zero), so each thread
// faults in its own buffer's pages as it scans. From the heap, whose growth step is large
// (use_one_memory_arena), calloc would clear them all on this thread before the threads
// start: 1.7 MiB more resident for a line on fifteen threads, and the time to clear it.
// The buffer starts a cache line into its mapping, not at a page's start: there, the line on
// one processor took 1.22x the time (medians of 31 pairs), as the block scan's loads of the
// read and its stores of reports met at the same offsets within pages.
struct part_buffer {
    static constexpr std::size_t INTO_MAPPING = 64;
    static constexpr std::size_t MAPPED = sizeof(datafile_read_buffer) + INTO_MAPPING;
    struct unmap {
        void operator()(datafile_read_buffer* made) const {
            munmap(reinterpret_cast<char*>(made) - INTO_MAPPING, MAPPED);
        }
    };
    std::unique_ptr<datafile_read_buffer, unmap> buffer;
};
std::array<part_buffer, MAX_PART_THREADS> part_buffers;

// Makes the buffers of threads 0 to threads - 1 that are not made yet; false when there is no
// memory for them.
bool make_part_buffers(std::size_t threads) {
    for (std::size_t i = 0; i < threads; ++i) {
        part_buffer& made = part_buffers[i];
        if (made.buffer) continue;
        void* const mapped = mmap(nullptr, part_buffer::MAPPED, PROT_READ | PROT_WRITE,
                                  MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) return false;
        made.buffer.reset(reinterpret_cast<datafile_read_buffer*>(static_cast<char*>(mapped) +
                                                                  part_buffer::INTO_MAPPING));
    }
    return true;
}

// Which parts of the file the threads scan: each takes the next part not yet taken as it
// finishes one (`next_part`); or, one thread after another, thread t takes parts t,
// t + threads, t + 2 threads... The file is read from `fd`, or scanned where it is mapped.
struct part_plan {
    int fd;
    const char* mapped;  // the file's first `size` bytes, or null
    off_t size;
    std::size_t parts;
    std::size_t threads;
    part_scanning how;
    std::atomic<std::size_t> next_part{0};
};

// How many answers a thread will likely have found in its share of the file, `share`
// bytes, once it has found `found` in the first `scanned` of them: 0 when it cannot tell.
std::size_t expected_answers(std::size_t found, std::uint64_t scanned, std::uint64_t share) {
    if (scanned == 0 || scanned >= share) return 0;
    return static_cast<std::size_t>(static_cast<double>(found) * static_cast<double>(share) /
                                    static_cast<double>(scanned));
}

void scan_parts(thread_scan& scan, std::size_t thread, part_plan& plan, const line_words& words) {
    scan.texts.first_start = std::uint64_t{thread} << candidate_texts::ARENA_SHIFT;
    pending_matches pending;
    // What the thread has scanned, for the index's guess of how large it grows: the parts
    // before the one being scanned, which starts at `part_from`.
    const std::uint64_t share = static_cast<std::uint64_t>(plan.size) / plan.threads;
    std::uint64_t scanned_before = 0;
    std::uint64_t part_from = 0;
    // Inlined into the scan's handling of its reports: one call fewer for every match.
    const auto on_keyword = [&](std::string_view answer, std::uint64_t line_start,
                                std::string_view keyword) __attribute__((always_inline)) {
        if (const line_word* word = words.find(keyword)) {
            // Only as the index is about to grow: the guess costs a division.
            if (2 * (scan.found.size() + pending_matches::PENDING) >= scan.by_text.size) {
                const std::uint64_t in_part = line_start > part_from ? line_start - part_from : 0;
                scan.by_text.expected =
                    expected_answers(scan.found.size(), scanned_before + in_part, share);
            }
            pending.add(scan.found, scan.texts, scan.by_text, answer, word->count,
                        first_report_of(word->first_position, line_start));
        }
    };
    try {
        for (std::size_t n = thread;; n += plan.threads) {
            const std::size_t part = plan.how == part_scanning::side_by_side
                                         ? plan.next_part.fetch_add(1, std::memory_order_relaxed)
                                         : n;
            if (part >= plan.parts) break;
            const datafile_part range = nth_datafile_part(plan.size, plan.parts, part);
            part_from = static_cast<std::uint64_t>(range.from);
            const std::size_t read_size =
                plan.threads > 1 ? DATAFILE_PART_READ_SIZE : DATAFILE_READ_SIZE;
            datafile_read_buffer& buffer = *part_buffers[thread].buffer;
            if (plan.mapped) {
                for_each_mapped_datafile_keyword(plan.mapped, plan.size, range, buffer,
                                                 words.fingerprint, on_keyword, read_size);
            } else {
                for_each_datafile_keyword(plan.fd, range, buffer, words.fingerprint, on_keyword,
                                          read_size);
            }
            scanned_before += static_cast<std::uint64_t>(
                std::min(range.to, static_cast<off_t>(plan.size)) - range.from);
        }
        pending.add_all(scan.found, scan.texts, scan.by_text);
    } catch (const std::bad_alloc&) {
        scan.out_of_memory = true;  // reported once every thread has ended
    }
    scan.by_text.clear();  // the answers are distinct: the index has done its work
    if (plan.threads > 1) sort_by_bucket(scan, plan.threads);
}

// The parts scanned one after another on this thread into `scan`, whose list is then the
// line's, put into `candidates`. Throws std::bad_alloc when memory runs out.
void collect_on_one_thread(line_candidates& candidates, thread_scan& scan, part_plan& plan,
                           const line_words& words) {
    if (!make_part_buffers(1)) throw std::bad_alloc();
    scan_parts(scan, 0, plan, words);
    if (scan.out_of_memory) throw std::bad_alloc();
    candidates.lists[0].candidates = std::move(scan.found);
    candidates.texts[0] = std::move(scan.texts);
}

// The parts scanned side by side on `plan.threads` threads and the lists merged into the
// line's candidates; none when memory ran out on the way, and then the threads' lists are
// released.
std::optional<line_candidates> collect_side_by_side(thread_scans& scans, after_merge& merged,
                                                    part_plan& plan, const line_words& words) {
    const std::size_t threads = plan.threads;
    if (!make_part_buffers(threads)) return std::nullopt;
    const auto between = [&]() noexcept { sum_up_merge(merged, scans, threads); };
    run_in_four_steps(
        threads, plan.how == part_scanning::side_by_side,
        [&](std::size_t i) { scan_parts(scans[i], i, plan, words); },
        [&](std::size_t i) { merge_bucket(scans, threads, i); }, between,
        [&](std::size_t i) { finish_list(merged, scans[i]); });
    bool out_of_memory = merged.out_of_memory;
    for (std::size_t i = 0; i < threads; ++i)
        out_of_memory = out_of_memory || scans[i].out_of_memory;
    if (!out_of_memory) {
        try {
            return merged_candidates(scans, threads, merged);
        } catch (const std::bad_alloc&) {
        }
    }
    for (std::size_t i = 0; i < threads; ++i)
        scans[i] = thread_scan{};
    merged.ties = counted_ties{};
    return std::nullopt;
}

// How a file of `size` bytes is scanned: in `parts` parts, or in as many as suit its size,
// on so many threads.
struct scan_shape {
    std::size_t parts;
    std::size_t threads;
};
scan_shape shape_of_scan(off_t size, std::optional<std::size_t> parts, part_scanning how) {
    const std::size_t part_count =
        parts ? std::clamp<std::size_t>(*parts, 1, MAX_DATAFILE_PARTS) : datafile_part_count(size);
    const std::size_t threads = how == part_scanning::one_after_another
                                    ? std::min(part_count, MAX_PART_THREADS)
                                : parts ? part_thread_count(part_count)
                                        : datafile_thread_count(size);
    return {part_count, threads};
}

// The one pass over the file of `size` bytes behind `fd` (or mapped at `mapped`), in
// `parts` parts, or in as many as suit its size.
line_candidates collect_from(const line_words& words, int fd, const char* mapped, off_t size,
                             std::optional<std::size_t> parts, part_scanning how) {
    line_candidates candidates = start_line_candidates();
    const auto [part_count, threads] = shape_of_scan(size, parts, how);
    if (threads > 1) {
        part_plan plan{fd, mapped, size, part_count, threads, how};
        std::optional<line_candidates> merged;
        auto memory = make_candidate_memory(size, threads);
        {
            const auto scans = std::make_unique<thread_scans>();
            for (std::size_t i = 0; i < threads; ++i)
                take_memory_from(memory.get(), (*scans)[i]);
            const auto sums = std::make_unique<after_merge>();
            merged = collect_side_by_side(*scans, *sums, plan, words);
        }  // the threads' lists are gone before one thread may need their memory
        if (merged) {
            merged->memory = std::move(memory);
            return std::move(*merged);
        }
        // The threads' memory could not be had: the whole file on this thread, which needs
        // only one list, one index and one read buffer.
        release_part_thread_stacks();
        for (part_buffer& made : part_buffers)
            made = part_buffer{};
    }
    part_plan alone{
        fd, mapped, size, threads > 1 ? 1 : part_count, 1, part_scanning::one_after_another};
    candidates.memory = make_candidate_memory(size, 1);
    const auto scan = std::make_unique<thread_scan>();
    take_memory_from(candidates.memory.get(), *scan);
    collect_on_one_thread(candidates, *scan, alone, words);
    return candidates;
}

// Gives a line's mapping of the datafile back however the line ends.
struct unmap_at_end {
    datafile_mapping& mapping;
    ~unmap_at_end() { unmap_datafile(mapping); }
};

// The one pass, from a mapping of the datafile where there is one; a file that shrank
// under it is read again.
line_candidates collect_in_parts(std::FILE* datafile, std::string_view line,
                                 std::optional<std::size_t> parts, part_scanning how,
                                 std::optional<off_t> size_taken = std::nullopt) {
    // The words, the threads' lists and the merge's sums take tens of kilobytes: on the heap,
    // so that a line is answered within a small stack, and the lists of all threads only
    // for a line that has threads.
    const auto words_made = std::make_unique<line_words>();
    const line_words& words = *words_made;
    words_of_line(line, *words_made);
    if (words.words.empty()) return start_line_candidates();
    const int fd = fileno(datafile);
    const off_t size = size_taken ? *size_taken : datafile_size(fd);
    datafile_mapping mapping = map_datafile(fd, size, shape_of_scan(size, parts, how).threads);
    if (mapping.bytes) {
        const unmap_at_end unmap{mapping};
        line_candidates mapped = collect_from(words, fd, mapping.bytes, size, parts, how);
        if (!datafile_mapping_shrank(mapping)) return mapped;
    }
    return collect_from(words, fd, nullptr, datafile_size(fd), parts, how);
}

}  // namespace

line_candidates collect_candidates(std::FILE* datafile, std::string_view line) {
    return collect_in_parts(datafile, line, std::nullopt, part_scanning::side_by_side);
}

line_candidates collect_candidates_in_parts(std::FILE* datafile, std::string_view line,
                                            std::size_t parts, part_scanning how) {
    return collect_in_parts(datafile, line, parts, how);
}

line_candidates collect_candidates_of_size(std::FILE* datafile, std::string_view line, off_t size) {
    return collect_in_parts(datafile, line, std::nullopt, part_scanning::side_by_side, size);
}
