/*
 * Makes the empty value that a line's answering begins with, and counts its candidates or visits
 * them in report order across its lists.
 */
#include "line_candidates.h"

#include <algorithm>

line_candidates start_line_candidates() {
    line_candidates line;
    try {
        line.lists.resize(1);
        line.lists[0].candidates.make_room();
        line.texts.resize(1);
    } catch (const std::bad_alloc&) {
        throw candidate_list_not_made();
    }
    return line;
}

std::size_t candidate_count(const line_candidates& line) {
    // Can be less than the lists' sizes together, as candidates without hits are passed over.
    std::size_t count = 0;
    for_each_candidate(line, [&](const candidate&) { ++count; });
    return count;
}

void for_each_candidate_in_report_order(
    const line_candidates& line,
    const std::function<void(std::size_t number, const candidate& c)>& visit) {
    std::vector<const candidate*> ordered;
    ordered.reserve(candidate_count(line));
    for_each_candidate(line, [&](const candidate& c) { ordered.push_back(&c); });
    // Merges the lists' orders: word 0's candidate in the second list precedes word 3's in the
    // first.
    std::sort(ordered.begin(), ordered.end(),
              [](const candidate* a, const candidate* b) { return reported_before(*a, *b); });
    for (std::size_t number = 0; number < ordered.size(); ++number)
        visit(number, *ordered[number]);
}
