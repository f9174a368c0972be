#include "answering.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "candidate_index.h"
#include "commands.h"
#include "datafile.h"
#include "datafile_scan.h"
#include "edition_io.h"
#include "line_words.h"
#include "words.h"

std::vector<candidate> candidates;
std::string reply;
bool debug_mode = false;
constinit candidate_collector collect_line_candidates = collect_candidates;

namespace {

candidate_index candidates_by_text;  // the candidates by text while a line is answered

// Out of memory while a line is answered. `orderly` exits as shutdown does; otherwise the
// datafile is closed and the program exits at once with status 1.
[[noreturn]] void out_of_memory(const char* message, bool orderly) {
    ui_end_screen();
    std::fputs(message, stdout);
    if (orderly) shutdown();
    std::fclose(datafile_stream);
    std::exit(1);
}

void start_candidate_list() {
    release_candidates();
    try {
        candidates.reserve(16);
    } catch (const std::bad_alloc&) {
        out_of_memory(">> Oops, incredible low memory ! \n", false);
    }
}

// Adds `hits` to the answer's candidate, making it when it is new.
void record_match(std::string_view answer, std::uint32_t hits,
                  std::pair<std::size_t, std::uint64_t> report) {
    try {
        candidates_by_text.make_room(candidates.size() + 1);
        const std::uint32_t hash = candidate_index::hash_of(answer);
        candidate_index::slot& slot = candidates_by_text.find(candidates, answer, hash);
        if (slot.number != 0) {
            candidate& c = candidates[slot.number - 1];
            c.hits += hits;
            if (report < c.first_report) c.first_report = report;
            return;
        }
        candidates.push_back({std::string(answer), hits, report});
        slot = {hash, static_cast<std::uint32_t>(candidates.size())};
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

}  // namespace

void release_candidates() {
    candidates.clear();
    candidates.shrink_to_fit();
    candidates_by_text.clear();
}

void add_candidate(std::string_view answer) {
    record_match(answer, 1, {0, candidates.size()});
}

void collect_candidates_word_by_word(std::string_view line) {
    start_candidate_list();
    for_each_word(line, [](std::string_view word) { lookup_word(word, add_candidate); });
}

void collect_candidates(std::string_view line) {
    start_candidate_list();
    const line_words words = words_of_line(line);
    if (words.words.empty()) return;
    for_each_datafile_keyword(
        fileno(datafile_stream),
        [&](const datafile_entry& entry, std::uint64_t entry_number, std::string_view keyword) {
            if (const line_word* word = words.find(keyword)) {
                record_match(entry.answer, word->count, {word->first_position, entry_number});
            }
        });
    // Word by word, an answer is first reported by its earliest word, then its earliest entry.
    const auto by_first_report = [](const candidate& a, const candidate& b) {
        return a.first_report < b.first_report;
    };
    candidates_by_text.clear();  // its numbers would not survive the sort
    if (!std::is_sorted(candidates.begin(), candidates.end(), by_first_report)) {
        std::sort(candidates.begin(), candidates.end(), by_first_report);
    }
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
            ui_write(">> " + std::to_string(i + 1) + ": '" + candidates[i].text + "' (" +
                     std::to_string(candidates[i].hits) + ")\n");
        }
        ui_write(">> (Answer selected is:)\n");
    }
    if (candidates.size() == 1) {
        reply = candidates[0].text;
        return;
    }
    const std::uint32_t most = max_hits();
    std::vector<const std::string*> ties;
    try {
        for (const candidate& c : candidates) {
            if (c.hits == most) ties.push_back(&c.text);
        }
    } catch (const std::bad_alloc&) {
        out_of_memory(">> What's that? No memory left.\n", true);
    }
    const std::uint64_t t = ties.size();
    if (t == 0) {
        reply.clear();
    } else if (t == 1) {
        reply = *ties[0];
    } else {
        const std::uint64_t r = static_cast<std::uint64_t>(std::rand());
        const std::uint64_t k = t * r / 2147483647u;
        reply = *ties[k < t ? k : t - 1];
    }
}

bool answer_line(std::string& line) {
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
