#include "reply.h"

#include <algorithm>
#include <array>
#include <new>

#include "candidates.h"
#include "edition_io.h"
#include "start_and_end.h"
#include "tie_break.h"
#include "tie_census.h"

std::string reply;
bool debug_mode = false;

namespace {

tie_census find_ties() {
    tie_census ties;
    for_each_candidate([&](const candidate& c) { ties.add(c); });
    return ties;
}

// At most this many ties are put in order to find the drawn one.
constexpr std::uint32_t FEW = 256;

// The k-th (from 0) of `found` candidates in the order they were first reported.
const candidate& kth_reported(std::array<const candidate*, FEW>& few, std::uint32_t found,
                              std::size_t k) {
    if (k >= found) return *few[0];  // equal first reports: any of them
    std::nth_element(
        few.begin(), few.begin() + static_cast<std::ptrdiff_t>(k), few.begin() + found,
        [](const candidate* a, const candidate* b) { return reported_before(*a, *b); });
    return *few[k];
}

// The k-th (from 0) of the ties in the order they were first reported, found without
// ordering them: the range of first reports that holds it is cut into pieces and narrowed
// to the piece that holds it, counting, until few enough are left in it to order. No list
// of ties is made, however many there are. With `counted`, the pieces of the whole range
// are counted already, and the ties of each are known.
const candidate& kth_tie(const tie_census& ties, std::size_t k, const counted_ties* counted) {
    tie_pieces pieces = counted ? counted->pieces : tie_pieces::over(ties.earliest, ties.latest);
    for (bool counted_here = !counted;; counted_here = true) {
        if (counted_here) {
            for_each_candidate([&](const candidate& c) { pieces.count(c, ties.hits); });
        }
        std::size_t piece = 0;
        while (k >= pieces.counts[piece])
            k -= pieces.counts[piece++];
        std::array<const candidate*, FEW> few{};
        std::uint32_t found = 0;
        if (!counted_here && pieces.counts[piece] <= FEW) {
            for (std::size_t i = 0; i < counted->lists.size(); ++i) {
                const ties_by_piece& list = counted->lists[i];
                if (list.starts.empty()) continue;  // a list without ties
                for (std::uint32_t n = list.starts[piece]; n < list.starts[piece + 1]; ++n)
                    few[found++] = &candidate_lists[i][list.numbers[n]];
            }
            return kth_reported(few, found, k);
        }
        const std::uint64_t low = pieces.low + (std::uint64_t{piece} << pieces.shift);
        const std::uint64_t last_of_piece = (std::uint64_t{1} << pieces.shift) - 1;
        const std::uint64_t high =
            pieces.high - low < last_of_piece ? pieces.high : low + last_of_piece;
        const tie_pieces within = tie_pieces::over(low, high);
        // First reports are distinct, so a piece of one report holds one tie.
        if (pieces.counts[piece] > FEW && pieces.shift > 0) {
            pieces = within;
            continue;
        }
        for_each_candidate([&](const candidate& c) {
            if (c.hits == ties.hits && within.holds(c.first_report) && found < FEW) {
                few[found++] = &c;
            }
        });
        return kth_reported(few, found, k);
    }
}

void write_debug_listing() {
    ui_write(">> Keyword(s) match(es) " + std::to_string(candidate_count()) +
             " answer(s): (hits) \n");
    try {
        for_each_candidate_in_report_order([](std::size_t number, const candidate& c) {
            ui_write(">> " + std::to_string(number + 1) + ": '" + std::string(candidate_text(c)) +
                     "' (" + std::to_string(c.hits) + ")\n");
        });
    } catch (const std::bad_alloc&) {
        out_of_memory(">> What's that? No memory left.\n", true);
    }
    ui_write(">> (Answer selected is:)\n");
}

}  // namespace

void choose_reply() {
    if (debug_mode) write_debug_listing();
    const counted_ties* counted = line_counted_ties();
    const tie_census ties = counted ? counted->census : find_ties();
    if (ties.count == 0) {
        reply.clear();
    } else if (ties.count == 1) {
        reply = candidate_text(kth_tie(ties, 0, counted));
    } else {
        reply = candidate_text(kth_tie(ties, draw_tie(ties.count), counted));
    }
}
