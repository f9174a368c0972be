#include "candidate_collection.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <functional>
#include <new>
#include <optional>
#include <thread>

#include "adding_candidates.h"
#include "candidates.h"
#include "datafile.h"
#include "datafile_parts.h"
#include "datafile_scan.h"
#include "line_words.h"
#include "start_and_end.h"

namespace {

// What one part of the datafile gives, kept apart from the other parts scanned at the same
// time: they share only the line's words, which nobody changes while they run.
struct part_scan {
    datafile_part part;
    std::vector<candidate> found;
    candidate_texts texts;
    candidate_index by_text;
    // For each of `found`, the earlier part that found its answer first, as
    // part << 29 | number there; 0 when this part is the first.
    std::vector<std::uint32_t> found_before;
    bool out_of_memory = false;
};

// One read buffer for each part that can be scanned at the same time.
datafile_read_buffer part_buffers[MAX_DATAFILE_PARTS];

void scan_part(part_scan& scan, const line_words& words, int fd, datafile_read_buffer& reads) {
    try {
        for_each_datafile_keyword(
            fd, scan.part, reads, words.fingerprint,
            [&](std::string_view answer, std::uint64_t line_start, std::string_view keyword) {
                if (const line_word* word = words.find(keyword)) {
                    add_to_candidate(scan.found, scan.texts, scan.by_text,
                                     match{answer, word->count,
                                           first_report_of(word->first_position, line_start)});
                }
            });
    } catch (const std::bad_alloc&) {
        scan.out_of_memory = true;  // reported once every part has ended
    }
}

// Runs work(i) for each part i: side by side, the first on this thread and the others on
// threads of their own, a part whose thread cannot be started here afterwards; or all here
// in turn.
template <class Work>
void for_each_part(std::size_t count, part_scanning how, const Work& work) {
    if (how == part_scanning::one_after_another) {
        for (std::size_t i = 0; i < count; ++i)
            work(i);
        return;
    }
    std::array<std::thread, MAX_DATAFILE_PARTS> helpers;
    for (std::size_t i = 1; i < count; ++i) {
        try {
            helpers[i] = std::thread(std::cref(work), i);
        } catch (const std::exception&) {
            // no thread to be had (std::system_error, std::bad_alloc): done below
        }
    }
    work(0);
    for (std::size_t i = 1; i < count; ++i) {
        if (helpers[i].joinable()) {
            helpers[i].join();
        } else {
            work(i);
        }
    }
}

// Marks the candidates of part `i` whose answers an earlier part found too, looking them up
// in the earlier parts' indexes, which no longer change.
void find_earlier(std::array<part_scan, MAX_DATAFILE_PARTS>& scans, std::size_t i) {
    part_scan& scan = scans[i];
    try {
        scan.found_before.assign(scan.found.size(), 0);
    } catch (const std::bad_alloc&) {
        scan.out_of_memory = true;
        return;
    }
    for (std::size_t k = 0; k < scan.found.size(); ++k) {
        if (k + 8 < scan.found.size()) {
            for (std::size_t j = 0; j < i; ++j)
                scans[j].by_text.prefetch(scan.found[k + 8].text_hash);
        }
        const candidate& c = scan.found[k];
        const std::string_view text = scan.texts.text(c.text_start);
        for (std::size_t j = 0; j < i; ++j) {
            const part_scan& earlier = scans[j];
            if (const std::uint32_t number =
                    earlier.by_text.number_of(earlier.found, earlier.texts, text, c.text_hash)) {
                scan.found_before[k] = static_cast<std::uint32_t>(j) << 29 | number;
                break;
            }
        }
    }
}

// Makes the parts' candidates the line's: each answer where the earliest part found it,
// with the hits and the earliest first report of every part; the parts' lists one after
// the other otherwise. The texts stay where their part put them.
void merge_parts(std::array<part_scan, MAX_DATAFILE_PARTS>& scans, std::size_t count,
                 part_scanning how) {
    for (std::size_t i = 0; i < count; ++i) {
        if (scans[i].out_of_memory) out_of_memory(">> Oops, no memory... \n", true);
    }
    if (count > 1) {
        for_each_part(count - 1, how, [&](std::size_t i) { find_earlier(scans, i + 1); });
    }
    std::size_t total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (scans[i].out_of_memory) out_of_memory(">> Oops, no memory... \n", true);
        scans[i].by_text.clear();
        total += scans[i].found.size();
        for (std::size_t k = 0; k < scans[i].found_before.size(); ++k) {
            const std::uint32_t before = scans[i].found_before[k];
            if (before == 0) continue;
            --total;
            const candidate& c = scans[i].found[k];
            candidate& first = scans[before >> 29].found[(before & ((1u << 29) - 1)) - 1];
            first.hits += c.hits;
            if (c.first_report < first.first_report) first.first_report = c.first_report;
        }
    }
    candidate_texts texts = std::move(scans[0].texts);
    if (count == 1) {
        set_line_candidates(std::move(scans[0].found), std::move(texts));
        return;
    }
    std::vector<candidate> merged;
    try {
        merged.reserve(total);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint64_t shift = i == 0 ? 0 : texts.take_over(scans[i].texts);
            for (std::size_t k = 0; k < scans[i].found.size(); ++k) {
                if (!scans[i].found_before.empty() && scans[i].found_before[k] != 0) continue;
                candidate c = scans[i].found[k];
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
    const std::size_t count =
        parts ? std::clamp<std::size_t>(*parts, 1, MAX_DATAFILE_PARTS) : datafile_part_count(size);
    std::array<part_scan, MAX_DATAFILE_PARTS> scans;
    for (std::size_t i = 0; i < count; ++i)
        scans[i].part = nth_datafile_part(size, count, i);
    for_each_part(count, how,
                  [&](std::size_t i) { scan_part(scans[i], words, fd, part_buffers[i]); });
    merge_parts(scans, count, how);
    // Word by word, an answer is first reported by its earliest word, then its earliest entry.
    const auto by_first_report = [](const candidate& a, const candidate& b) {
        return a.first_report < b.first_report;
    };
    if (!std::is_sorted(candidates.begin(), candidates.end(), by_first_report)) {
        std::sort(candidates.begin(), candidates.end(), by_first_report);
    }
}

}  // namespace

void collect_candidates(std::string_view line) {
    collect_in_parts(line, std::nullopt, part_scanning::side_by_side);
}

void collect_candidates_in_parts(std::string_view line, std::size_t parts, part_scanning how) {
    collect_in_parts(line, parts, how);
}
