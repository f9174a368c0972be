/*
 * Keeps one line's candidates in globals: the lists, the arena of their texts, an index by text
 * and any counted ties. They come either from start_candidate_list and then add_candidate for each
 * answer, or all at once through set_line_candidates. A candidate holds only where its text
 * starts, so lists and texts must be replaced together.
 */
#include "candidates.h"

#include <algorithm>
#include <new>
#include <optional>

#include "adding_candidates.h"
#include "start_and_end.h"
#include "tie_census.h"

std::vector<candidate_list> candidate_lists;

namespace {

candidate_index candidates_by_text;  // the first list by text while add_candidate fills it
candidate_texts texts_of_candidates;
std::optional<counted_ties> ties_of_candidates;

}  // namespace

void start_candidate_list() {
    release_candidates();
    try {
        candidate_lists.resize(1);
        candidate_lists[0].make_room();
    } catch (const std::bad_alloc&) {
        out_of_memory(">> Oops, incredible low memory ! \n", false);
    }
}

void set_line_candidates(std::vector<candidate_list> lists, candidate_texts texts,
                         counted_ties* ties) {
    candidate_lists = std::move(lists);
    texts_of_candidates = std::move(texts);
    // The index was built for the list just replaced, and nothing in it may outlive that list.
    candidates_by_text.clear();
    if (ties) ties_of_candidates = std::move(*ties);
}

const counted_ties* line_counted_ties() {
    return ties_of_candidates ? &*ties_of_candidates : nullptr;
}

void release_candidates() {
    candidate_lists.clear();
    candidate_lists.shrink_to_fit();
    candidates_by_text.clear();
    // A fresh arena also puts `used` back to CHUNK_BYTES, which makes the next add take a chunk;
    // with `chunks` emptied alone, it would write to a chunk that is gone.
    texts_of_candidates = candidate_texts{};
    ties_of_candidates.reset();
}

std::size_t candidate_count() {
    std::size_t count = 0;
    for_each_candidate([&](const candidate&) { ++count; });
    return count;
}

void for_each_candidate_in_report_order(
    const std::function<void(std::size_t number, const candidate& c)>& visit) {
    // Pointers are sorted, so the candidates stay in place; `visit` must not release them.
    std::vector<const candidate*> ordered;
    ordered.reserve(candidate_count());
    for_each_candidate([&](const candidate& c) { ordered.push_back(&c); });
    std::sort(ordered.begin(), ordered.end(),
              [](const candidate* a, const candidate* b) { return reported_before(*a, *b); });
    for (std::size_t number = 0; number < ordered.size(); ++number)
        visit(number, *ordered[number]);
}

std::string_view candidate_text(const candidate& c) {
    return texts_of_candidates.text(c.text_start);
}

void add_candidate(std::string_view answer) {
    // Needs the list that start_candidate_list makes. With two candidates listed, a new answer
    // gets first_report 2.
    candidate_list& list = candidate_lists[0];
    try {
        // Listed in report order: a new candidate's first report is the count before it.
        add_to_candidate(list, texts_of_candidates, candidates_by_text,
                         match{answer, 1, list.size()});
    } catch (const std::bad_alloc&) {
        out_of_memory(">> Oops, no memory... \n", true);
    }
}
