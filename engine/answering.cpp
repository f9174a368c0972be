#include "answering.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <new>
#include <optional>
#include <thread>

#include "candidate_index.h"
#include "commands.h"
#include "datafile.h"
#include "datafile_parts.h"
#include "datafile_scan.h"
#include "edition_io.h"
#include "line_words.h"
#include "start_and_end.h"
#include "tie_break.h"
#include "words.h"

std::vector<candidate> candidates;
std::string reply;
bool debug_mode = false;
constinit candidate_collector collect_line_candidates = collect_candidates;

namespace {

candidate_index candidates_by_text;  // the candidates by text while a line is answered
candidate_texts texts_of_candidates;

void start_candidate_list() {
    release_candidates();
    try {
        candidates.reserve(16);
    } catch (const std::bad_alloc&) {
        out_of_memory(">> Oops, incredible low memory ! \n", false);
    }
}

// One keyword match, before it is a candidate: the answer is copied only if it is new.
struct match {
    std::string_view text;
    std::uint32_t hits;
    std::uint64_t first_report;
    std::uint32_t hash = candidate_index::hash_of(text);
};

// The candidate with the text of `found` in `list` takes its hits and, when earlier, its
// first report; without one, `found` joins the list, its text copied into `texts` unless
// it is there already (at `known_start`). May throw std::bad_alloc.
void add_to_candidate(std::vector<candidate>& list, candidate_texts& texts,
                      candidate_index& by_text, const match& found,
                      std::optional<std::uint64_t> known_start = std::nullopt) {
    by_text.make_room(list.size() + 1);
    candidate_index::slot& slot = by_text.find(list, texts, found.text, found.hash);
    if (slot.number != 0) {
        candidate& c = list[slot.number - 1];
        c.hits += found.hits;
        if (found.first_report < c.first_report) c.first_report = found.first_report;
        return;
    }
    // Room first, so that nothing fails once the text is in.
    if (list.size() == list.capacity()) list.reserve(list.empty() ? 16 : list.size() * 2);
    const std::uint64_t start = known_start ? *known_start : texts.add(found.text);
    list.push_back({start, found.hash, found.hits, found.first_report});
    slot = {found.hash, static_cast<std::uint32_t>(list.size())};
}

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
    texts_of_candidates = std::move(scans[0].texts);
    if (count == 1) {
        candidates = std::move(scans[0].found);
        return;
    }
    try {
        candidates.reserve(total);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint64_t shift = i == 0 ? 0 : texts_of_candidates.take_over(scans[i].texts);
            for (std::size_t k = 0; k < scans[i].found.size(); ++k) {
                if (!scans[i].found_before.empty() && scans[i].found_before[k] != 0) continue;
                candidate c = scans[i].found[k];
                c.text_start += shift;
                candidates.push_back(c);
            }
            scans[i] = part_scan{};
        }
    } catch (const std::bad_alloc&) {
        out_of_memory(">> Oops, no memory... \n", true);
    }
}

// Writes the reply; true when it was not empty.
bool write_reply() {
    if (reply.empty()) return false;
    ui_write(reply);
    return true;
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
    candidates_by_text.clear();  // its numbers would not survive the sort
    if (!std::is_sorted(candidates.begin(), candidates.end(), by_first_report)) {
        std::sort(candidates.begin(), candidates.end(), by_first_report);
    }
}

}  // namespace

void release_candidates() {
    candidates.clear();
    candidates.shrink_to_fit();
    candidates_by_text.clear();
    texts_of_candidates = candidate_texts{};
}

std::string_view candidate_text(const candidate& c) {
    return texts_of_candidates.text(c.text_start);
}

void add_candidate(std::string_view answer) {
    try {
        add_to_candidate(candidates, texts_of_candidates, candidates_by_text, match{answer, 1, 0});
    } catch (const std::bad_alloc&) {
        out_of_memory(">> Oops, no memory... \n", true);
    }
}

void collect_candidates_word_by_word(std::string_view line) {
    start_candidate_list();
    for_each_word(line, [](std::string_view word) { lookup_word(word, add_candidate); });
}

void collect_candidates(std::string_view line) {
    collect_in_parts(line, std::nullopt, part_scanning::side_by_side);
}

void collect_candidates_in_parts(std::string_view line, std::size_t parts, part_scanning how) {
    collect_in_parts(line, parts, how);
}

std::uint32_t max_hits() {
    std::uint32_t most = 0;
    for (const candidate& c : candidates)
        most = std::max(most, c.hits);
    return most;
}

void choose_reply() {
    if (debug_mode) {
        ui_write(">> Keyword(s) match(es) " + std::to_string(candidates.size()) +
                 " answer(s): (hits) \n");
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            ui_write(">> " + std::to_string(i + 1) + ": '" +
                     std::string(candidate_text(candidates[i])) + "' (" +
                     std::to_string(candidates[i].hits) + ")\n");
        }
        ui_write(">> (Answer selected is:)\n");
    }
    if (candidates.size() == 1) {
        reply = candidate_text(candidates[0]);
        return;
    }
    const std::uint32_t most = max_hits();
    std::vector<const candidate*> ties;
    try {
        for (const candidate& c : candidates) {
            if (c.hits == most) ties.push_back(&c);
        }
    } catch (const std::bad_alloc&) {
        out_of_memory(">> What's that? No memory left.\n", true);
    }
    if (ties.empty()) {
        reply.clear();
    } else if (ties.size() == 1) {
        reply = candidate_text(*ties[0]);
    } else {
        reply = candidate_text(*ties[draw_tie(ties.size())]);
    }
}

bool answer_line(std::string& line) {
    follow_datafile_name();  // when it fails, the file still open answers
    if (!line.empty() && line.back() == '\n') line.pop_back();
    collect_line_candidates(line);
    choose_reply();
    const bool answered = write_reply();
    release_candidates();
    return answered;
}

void handle_line(std::string& line) {
    const std::size_t word_count = count_words(line);
    if (word_count == 0) return;
    const std::string first_word = *nth_word(line, 0);
    ui_begin_exchange(line);
    if (first_word[0] == '/') {
        if (!run_command(first_word, line, word_count)) {
            ui_write(">> Sorry, but this command is not defined.\n");
        }
        return;
    }
    if (ui_echo_wanted()) {
        ui_write(">");
        ui_write(line);
    }
    if (!answer_line(line)) {
        ui_write("Could you repeat this in other words... I don't understand it!\n");
    }
}
