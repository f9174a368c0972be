#include "candidates.h"

#include <algorithm>
#include <new>

#include "adding_candidates.h"
#include "start_and_end.h"

candidate_list candidates;

namespace {

candidate_index candidates_by_text;  // the candidates by text while add_candidate fills them
candidate_texts texts_of_candidates;

}  // namespace

void start_candidate_list() {
    release_candidates();
    try {
        candidates.reserve(16);
    } catch (const std::bad_alloc&) {
        out_of_memory(">> Oops, incredible low memory ! \n", false);
    }
}

void set_line_candidates(candidate_list list, candidate_texts texts) {
    candidates = std::move(list);
    texts_of_candidates = std::move(texts);
    candidates_by_text.clear();  // the list's own order, not the index's, counts from here
}

void release_candidates() {
    candidates.clear();
    candidates.shrink_to_fit();
    candidates_by_text.clear();
    texts_of_candidates = candidate_texts{};
}

void order_candidates() {
    if (!std::is_sorted(candidates.begin(), candidates.end(), reported_before)) {
        std::sort(candidates.begin(), candidates.end(), reported_before);
    }
}

std::string_view candidate_text(const candidate& c) {
    return texts_of_candidates.text(c.text_start);
}

void add_candidate(std::string_view answer) {
    try {
        // Listed in report order: a new candidate's first report is the count before it.
        add_to_candidate(candidates, texts_of_candidates, candidates_by_text,
                         match{answer, 1, candidates.size()});
    } catch (const std::bad_alloc&) {
        out_of_memory(">> Oops, no memory... \n", true);
    }
}
