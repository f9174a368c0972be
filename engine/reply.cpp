#include "reply.h"

#include <algorithm>
#include <vector>

#include "candidates.h"
#include "edition_io.h"
#include "tie_break.h"

std::string reply;
bool debug_mode = false;

std::uint32_t max_hits() {
    std::uint32_t most = 0;
    for (const candidate& c : candidates)
        most = std::max(most, c.hits);
    return most;
}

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
    // The ties to the front, then the one that the draw picks: the k-th of them in the order
    // they were first reported, found in place without ordering them all (the list's own
    // order no longer counts, and no list of ties is made).
    const std::uint32_t most = max_hits();
    const auto ties_end = std::partition(candidates.begin(), candidates.end(),
                                         [most](const candidate& c) { return c.hits == most; });
    const auto ties = static_cast<std::size_t>(ties_end - candidates.begin());
    if (ties == 0) {
        reply.clear();
        return;
    }
    const std::size_t k = ties == 1 ? 0 : draw_tie(ties);
    std::nth_element(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(k),
                     ties_end, reported_before);
    reply = candidate_text(candidates[k]);
}
