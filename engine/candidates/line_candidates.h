// The candidates of one typed line as one value: their lists, their texts and what the
// collection counted of their ties, all released when it goes out of scope. Collecting
// (candidate_collection.h) gives it; choosing the reply (reply.h) reads it.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "candidate_memory.h"
#include "candidate_texts.h"
#include "candidates.h"
#include "tie_census.h"

// Thrown when the line's first list cannot be made, the first memory that answering takes.
struct candidate_list_not_made : std::bad_alloc {};

// One of the line's lists, with its own ties by piece when the collection counted them.
struct line_list {
    candidate_list candidates;
    ties_by_piece ties;
};

struct line_candidates {
    // Where the lists' and texts' chunks lie; null when they are all on the heap. First, so
    // that it goes last.
    std::unique_ptr<candidate_memory> memory;
    // One list, or one for each thread that scanned parts of the datafile, as they were
    // left, in no particular order. A candidate with no hits is none (its hits went to the
    // same answer's candidate in another list).
    std::vector<line_list> lists;
    // The arenas of their texts, one for each thread that scanned, in the order of their
    // numbers (candidate_texts::arena_of).
    std::vector<candidate_texts> texts;
    // What the threads that merged the lists counted of the ties; none when nothing was
    // counted, and the reply counts them itself.
    std::optional<counted_ties> ties;
};

// An empty line_candidates with room in its one list, and its one arena of texts, as
// answering a line begins. Throws
// candidate_list_not_made when there is no memory for it.
line_candidates start_line_candidates();

// Calls visit(c) for every candidate of the line, in no particular order.
template <class Visit>
void for_each_candidate(const line_candidates& line, const Visit& visit) {
    for (const line_list& list : line.lists) {
        list.candidates.for_each([&](const candidate& c) {
            if (c.hits != 0) visit(c);
        });
    }
}

// How many candidates the line has.
std::size_t candidate_count(const line_candidates& line);

// Calls visit(number, c) for every candidate in the order each answer was first reported,
// numbered from 0 (the debug listing numbers them from 1). May throw std::bad_alloc.
void for_each_candidate_in_report_order(
    const line_candidates& line,
    const std::function<void(std::size_t number, const candidate& c)>& visit);

// The text of one of the line's candidates.
inline std::string_view candidate_text(const line_candidates& line, const candidate& c) {
    return line.texts[candidate_texts::arena_of(c.text_start)].text(c.text_start);
}
