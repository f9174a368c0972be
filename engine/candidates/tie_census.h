// Counting the candidates with the most hits without making a list of them: how many there
// are, the range of their first reports, and how many fall into each of TIE_PIECES equal
// pieces of that range. The reply narrows the range to the piece that holds the tie the
// draw picks; the threads that merge a large datafile's candidates count while they have
// them at hand, so that the reply need not read them all again.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "candidates.h"

struct tie_census {
    std::uint32_t hits = 0;  // the most any candidate has
    std::size_t count = 0;   // how many have them
    std::uint64_t earliest = UINT64_MAX;
    std::uint64_t latest = 0;

    void add(std::uint32_t more_hits, std::size_t more, std::uint64_t first, std::uint64_t last) {
        if (more == 0 || more_hits < hits) return;
        if (more_hits > hits) *this = {more_hits, 0, UINT64_MAX, 0};
        count += more;
        earliest = std::min(earliest, first);
        latest = std::max(latest, last);
    }
    void add(const candidate& c) { add(c.hits, 1, c.first_report, c.first_report); }
    void add(const tie_census& other) {
        add(other.hits, other.count, other.earliest, other.latest);
    }
};

inline constexpr int TIE_PIECE_BITS = 10;
inline constexpr std::size_t TIE_PIECES = std::size_t{1} << TIE_PIECE_BITS;

// The first reports from `low` to `high` in TIE_PIECES pieces of 2^shift each (the last
// may be shorter), with how many ties fall into each.
struct tie_pieces {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    int shift = 0;
    std::array<std::uint32_t, TIE_PIECES> counts{};

    static tie_pieces over(std::uint64_t low, std::uint64_t high) {
        tie_pieces pieces;
        pieces.low = low;
        pieces.high = high;
        pieces.shift = std::max(0, static_cast<int>(std::bit_width(high - low)) - TIE_PIECE_BITS);
        return pieces;
    }
    bool holds(std::uint64_t first_report) const {
        return first_report >= low && first_report <= high;
    }
    std::size_t piece_of(std::uint64_t first_report) const {
        return static_cast<std::size_t>((first_report - low) >> shift);
    }
    // Counts `c` when it has `tie_hits` and its first report is within the range.
    void count(const candidate& c, std::uint32_t tie_hits) {
        if (c.hits == tie_hits && holds(c.first_report)) ++counts[piece_of(c.first_report)];
    }
};

// The ties of one list by piece: the numbers (in the list) of those of piece p from
// starts[p] to starts[p + 1], so that the reply reads only the few of one piece.
struct ties_by_piece {
    std::vector<std::uint32_t> numbers;
    std::vector<std::uint32_t> starts;  // TIE_PIECES + 1 of them; none for a list without ties
};

// What the collection counted of the line's ties (each list keeps its own ties_by_piece).
struct counted_ties {
    tie_census census;
    tie_pieces pieces;  // over the census's range, counted over all the lists
};
