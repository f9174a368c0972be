// A candidate: an answer that has collected hits while a line is answered, its hits and
// where it was first reported, and the list that holds candidates in chunks. Only the debug
// listing and the tie-break need the order in which word-by-word lookup reports them, so
// candidates are kept in no order and put in it only where it is asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "candidate_memory.h"

// One answer that has collected hits while the current line is answered. Its text lies in
// the texts of the line's candidates (candidate_texts.h). Plain data: a list makes its
// chunks without writing them.
struct candidate {
    std::uint64_t text_start;
    std::uint32_t text_hash;  // for the index, so that merging hashes nothing again
    std::uint32_t hits;
    // Where the answer was first reported: the position of the word in the line in the top
    // 16 bits (a typed line holds at most 128 words), where the entry's line starts in the
    // file in the 48 below (first_report_of); or, as the word-by-word model lists them, the
    // number of candidates before it. Answering word by word reports candidates in this
    // order, and no two candidates share a first report (a line has one answer).
    std::uint64_t first_report;
};

// A list of candidates in chunks of a fixed size that never move: growing it copies
// nothing, and it takes the memory of what it holds and of one chunk more at most (a list
// grown by copying had room to spare, and left the copies it outgrew behind).
struct candidate_list {
    static constexpr std::size_t CHUNK = 2048;  // 48 KiB
    std::vector<candidate_block<candidate>> chunks;
    std::size_t count = 0;
    candidate_memory* memory = nullptr;  // where chunks come from; null: the heap

    std::size_t size() const { return count; }
    candidate& operator[](std::size_t i) { return chunks[i / CHUNK][i % CHUNK]; }
    const candidate& operator[](std::size_t i) const { return chunks[i / CHUNK][i % CHUNK]; }

    // Makes room for one more; may throw std::bad_alloc, and then nothing changes.
    void make_room() {
        if (count < chunks.size() * CHUNK) return;
        if (chunks.size() == chunks.capacity())
            chunks.reserve(chunks.empty() ? 16 : 2 * chunks.size());
        chunks.push_back(take_candidate_block<candidate>(memory, CHUNK));
    }
    // Adds `c` at the end, where make_room made room.
    void push_back(const candidate& c) { (*this)[count++] = c; }

    // Calls visit(c) for each candidate in turn.
    template <class Visit>
    void for_each(const Visit& visit) {
        visit_in_turn(*this, visit);
    }
    template <class Visit>
    void for_each(const Visit& visit) const {
        visit_in_turn(*this, visit);
    }

private:
    template <class List, class Visit>
    static void visit_in_turn(List& list, const Visit& visit) {
        for (std::size_t start = 0; start < list.count; start += CHUNK) {
            auto* const chunk = &list[start];
            const std::size_t in_chunk = list.count - start < CHUNK ? list.count - start : CHUNK;
            for (std::size_t k = 0; k < in_chunk; ++k)
                visit(chunk[k]);
        }
    }
};

inline std::uint64_t first_report_of(std::size_t word_position, std::uint64_t line_start) {
    const std::uint64_t position = word_position < 0xFFFF ? word_position : 0xFFFF;
    return position << 48 | (line_start & ((std::uint64_t{1} << 48) - 1));
}

// Whether `a` was first reported before `b`: an object, so that the sorts inline it.
inline constexpr auto reported_before = [](const candidate& a, const candidate& b) {
    return a.first_report < b.first_report;
};
