#include "reply.h"

#include <algorithm>
#include <array>
#include <bit>
#include <new>

#include "candidates.h"
#include "edition_io.h"
#include "start_and_end.h"
#include "tie_break.h"

std::string reply;
bool debug_mode = false;

namespace {

// The candidates with the most hits: how many, and the range of their first reports.
struct tie_range {
    std::uint32_t hits = 0;
    std::size_t count = 0;
    std::uint64_t earliest = UINT64_MAX;
    std::uint64_t latest = 0;
};

tie_range find_ties() {
    tie_range ties;
    for_each_candidate([&](const candidate& c) {
        if (c.hits < ties.hits) return;
        if (c.hits > ties.hits) ties = {c.hits, 0, UINT64_MAX, 0};
        ++ties.count;
        ties.earliest = std::min(ties.earliest, c.first_report);
        ties.latest = std::max(ties.latest, c.first_report);
    });
    return ties;
}

// The k-th (from 0) of the ties in the order they were first reported, found without
// ordering them: the range of first reports that holds it is cut into 4096 and narrowed to
// the piece that holds it, counting, until few enough are left in it to order. No list of
// ties is made, however many there are.
const candidate& kth_tie(const tie_range& ties, std::size_t k) {
    constexpr int PIECE_BITS = 12;
    constexpr std::uint32_t FEW = 64;
    std::uint64_t low = ties.earliest, high = ties.latest;
    const auto is_tie_within = [&](const candidate& c) {
        return c.hits == ties.hits && c.first_report >= low && c.first_report <= high;
    };
    for (;;) {
        const int shift = std::max(0, static_cast<int>(std::bit_width(high - low)) - PIECE_BITS);
        std::array<std::uint32_t, std::size_t{1} << PIECE_BITS> counts{};
        for_each_candidate([&](const candidate& c) {
            if (is_tie_within(c)) ++counts[(c.first_report - low) >> shift];
        });
        std::size_t piece = 0;
        while (k >= counts[piece])
            k -= counts[piece++];
        low += std::uint64_t{piece} << shift;
        const std::uint64_t last_of_piece = (std::uint64_t{1} << shift) - 1;
        high = high - low < last_of_piece ? high : low + last_of_piece;
        // First reports are distinct, so a piece of one report holds one tie.
        if (counts[piece] > FEW && shift > 0) continue;
        std::array<const candidate*, FEW> few{};
        std::uint32_t found = 0;
        for_each_candidate([&](const candidate& c) {
            if (is_tie_within(c) && found < FEW) few[found++] = &c;
        });
        if (k >= found) return *few[0];  // equal first reports: any of them
        std::nth_element(
            few.begin(), few.begin() + static_cast<std::ptrdiff_t>(k), few.begin() + found,
            [](const candidate* a, const candidate* b) { return reported_before(*a, *b); });
        return *few[k];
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

std::uint32_t max_hits() {
    return find_ties().hits;
}

void choose_reply() {
    if (debug_mode) write_debug_listing();
    const tie_range ties = find_ties();
    if (ties.count == 0) {
        reply.clear();
    } else if (ties.count == 1) {
        reply = candidate_text(kth_tie(ties, 0));
    } else {
        reply = candidate_text(kth_tie(ties, draw_tie(ties.count)));
    }
}
