// The candidates of the line being answered: each answer that has collected hits, its hits
// and where it was first reported. Only the debug listing and the tie-break need the order
// in which word-by-word lookup reports them, so the candidates are kept in no order and
// put in it only where it is asked for. They exist while one line is answered; their texts
// lie in an arena of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "candidate_texts.h"

// One answer that has collected hits while the current line is answered. Its text lies in
// the candidates' text arena (candidate_text gives it). Plain data: a list makes its chunks
// without writing them.
struct candidate {
    std::uint64_t text_start;
    std::uint32_t text_hash;  // for the index, so that merging hashes nothing again
    std::uint32_t hits;
    // Where the answer was first reported: the position of the word in the line in the top
    // 16 bits (a typed line holds at most 128 words), where the entry's line starts in the
    // file in the 48 below (first_report_of); or, as add_candidate lists them, the number
    // of candidates before it. Answering word by word reports candidates in this order, and
    // no two candidates share a first report (a line has one answer).
    std::uint64_t first_report;
};

// A list of candidates in chunks of a fixed size that never move: growing it copies
// nothing, and it takes the memory of what it holds and of one chunk more at most (a list
// grown by copying had room to spare, and left the copies it outgrew behind).
struct candidate_list {
    static constexpr std::size_t CHUNK = 2048;  // 48 KiB
    std::vector<std::unique_ptr<candidate[]>> chunks;
    std::size_t count = 0;

    std::size_t size() const { return count; }
    candidate& operator[](std::size_t i) { return chunks[i / CHUNK][i % CHUNK]; }
    const candidate& operator[](std::size_t i) const { return chunks[i / CHUNK][i % CHUNK]; }

    // Makes room for one more; may throw std::bad_alloc, and then nothing changes.
    void make_room() {
        if (count < chunks.size() * CHUNK) return;
        if (chunks.size() == chunks.capacity())
            chunks.reserve(chunks.empty() ? 16 : 2 * chunks.size());
        chunks.push_back(std::make_unique_for_overwrite<candidate[]>(CHUNK));
    }
    // Adds `c` at the end, where make_room made room.
    void push_back(const candidate& c) { (*this)[count++] = c; }

    // Calls visit(c) for each candidate in turn.
    template <class Visit>
    void for_each(const Visit& visit) {
        for (std::size_t start = 0; start < count; start += CHUNK) {
            candidate* const chunk = chunks[start / CHUNK].get();
            const std::size_t in_chunk = count - start < CHUNK ? count - start : CHUNK;
            for (std::size_t k = 0; k < in_chunk; ++k)
                visit(chunk[k]);
        }
    }
};

inline std::uint64_t first_report_of(std::size_t word_position, std::uint64_t line_start) {
    const std::uint64_t position = word_position < 0xFFFF ? word_position : 0xFFFF;
    return position << 48 | (line_start & ((std::uint64_t{1} << 48) - 1));
}

// The candidates of the line being answered, in lists: one, or one for each thread that
// scanned a part of the datafile, as they were left, in no particular order. A candidate
// with no hits is none (its hits went to the same answer's candidate in another list).
// Empty between lines.
extern std::vector<candidate_list> candidate_lists;

// Calls visit(c) for every candidate of the line, in no particular order.
template <class Visit>
void for_each_candidate(const Visit& visit) {
    for (candidate_list& list : candidate_lists) {
        list.for_each([&](const candidate& c) {
            if (c.hits != 0) visit(c);
        });
    }
}

// How many candidates the line has.
std::size_t candidate_count();

// Whether `a` was first reported before `b`: an object, so that the sorts inline it.
inline constexpr auto reported_before = [](const candidate& a, const candidate& b) {
    return a.first_report < b.first_report;
};

// Calls visit(c) for every candidate in the order each answer was first reported, numbered
// from 0 (the debug listing numbers them from 1). May throw std::bad_alloc.
void for_each_candidate_in_report_order(
    const std::function<void(std::size_t number, const candidate& c)>& visit);

// The text of a candidate.
std::string_view candidate_text(const candidate& c);

// Empties the lists and makes room in the first, as answering a line begins. Out of memory,
// the program ends (out_of_memory).
void start_candidate_list();

struct counted_ties;  // tie_census.h

// Makes `lists`, whose texts lie in `texts`, the line's candidates, with what the one who
// filled them counted of their ties (`ties`, if anything, taken over).
void set_line_candidates(std::vector<candidate_list> lists, candidate_texts texts,
                         counted_ties* ties = nullptr);

// What was counted of the line's ties when its candidates were set; null if nothing.
const counted_ties* line_counted_ties();

// Records one keyword match for `answer` in the first list: the sink that lookup_word is
// given.
void add_candidate(std::string_view answer);

// Releases the candidate list (between lines it is empty; close_engine calls it too).
void release_candidates();
