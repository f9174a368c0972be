#include "reply.h"

#include <algorithm>
#include <new>
#include <vector>

#include "candidates.h"
#include "edition_io.h"
#include "start_and_end.h"
#include "tie_break.h"

std::string reply;
bool debug_mode = false;

std::uint32_t max_hits() {
    std::uint32_t most = 0;
    for (const candidate& c : candidates)
        most = std::max(most, c.hits);
    return most;
}

namespace {

// The tie that the draw picks: the k-th of them in the order they were first reported, found
// without ordering them all.
const candidate& drawn_tie(std::vector<const candidate*>& ties) {
    const std::size_t k = draw_tie(ties.size());
    std::nth_element(
        ties.begin(), ties.begin() + static_cast<std::ptrdiff_t>(k), ties.end(),
        [](const candidate* a, const candidate* b) { return reported_before(*a, *b); });
    return *ties[k];
}

}  // namespace

void choose_reply() {
    if (debug_mode) {
        order_candidates();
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
        reply = candidate_text(drawn_tie(ties));
    }
}
