#include "reply.h"

#include <algorithm>
#include <array>
#include <new>

#include "edition_io.h"
#include "tie_break.h"
#include "tie_census.h"

namespace {

tie_census find_ties(const line_candidates& line) {
    tie_census ties;
    for_each_candidate(line, [&](const candidate& c) { ties.add(c); });
    return ties;
}

// At most this many ties are put in order to find the drawn one.
constexpr std::uint32_t FEW = 256;

// The k-th (from 0) of `found` candidates in the order they were first reported.
const candidate& kth_reported(std::array<const candidate*, FEW>& few, std::uint32_t found,
                              std::size_t k) {
    if (k >= found) return *few[0];  // never: the piece was counted to hold more than k
    std::nth_element(
        few.begin(), few.begin() + static_cast<std::ptrdiff_t>(k), few.begin() + found,
        [](const candidate* a, const candidate* b) { return reported_before(*a, *b); });
    return *few[k];
}

// The k-th (from 0) of the ties in the order they were first reported, found without
// ordering them: the range of first reports that holds it is cut into pieces and narrowed
// to the piece that holds it, counting, until few enough are left in it to order. No list
// of ties is made, however many there are. When the collection counted the ties, the
// pieces of the whole range are counted already, and each list knows its ties of each.
const candidate& kth_tie(const line_candidates& line, const tie_census& ties, std::size_t k) {
    const bool counted = line.ties.has_value();
    tie_pieces pieces = counted ? line.ties->pieces : tie_pieces::over(ties.earliest, ties.latest);
    for (bool counted_here = !counted;; counted_here = true) {
        if (counted_here) {
            for_each_candidate(line, [&](const candidate& c) { pieces.count(c, ties.hits); });
        }
        std::size_t piece = 0;
        while (k >= pieces.counts[piece])
            k -= pieces.counts[piece++];
        std::array<const candidate*, FEW> few{};
        std::uint32_t found = 0;
        if (!counted_here && pieces.counts[piece] <= FEW) {
            for (const line_list& list : line.lists) {
                const ties_by_piece& ties_of_list = list.ties;
                if (ties_of_list.starts.empty()) continue;  // a list without ties
                for (std::uint32_t n = ties_of_list.starts[piece];
                     n < ties_of_list.starts[piece + 1]; ++n)
                    few[found++] = &list.candidates[ties_of_list.numbers[n]];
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
        for_each_candidate(line, [&](const candidate& c) {
            if (c.hits == ties.hits && within.holds(c.first_report) && found < FEW) {
                few[found++] = &c;
            }
        });
        return kth_reported(few, found, k);
    }
}

void write_debug_listing(const line_candidates& line) {
    ui_write(">> Keyword(s) match(es) " + std::to_string(candidate_count(line)) +
             " answer(s): (hits) \n");
    for_each_candidate_in_report_order(line, [&](std::size_t number, const candidate& c) {
        ui_write(">> " + std::to_string(number + 1) + ": '" + std::string(candidate_text(line, c)) +
                 "' (" + std::to_string(c.hits) + ")\n");
    });
    ui_write(">> (Answer selected is:)\n");
}

}  // namespace

std::string choose_reply(const line_candidates& line, bool debug_listing) {
    if (debug_listing) write_debug_listing(line);
    const tie_census ties = line.ties ? line.ties->census : find_ties(line);
    if (ties.count == 0) return {};
    const std::size_t k = ties.count == 1 ? 0 : draw_tie(ties.count);
    return std::string(candidate_text(line, kth_tie(line, ties, k)));
}
