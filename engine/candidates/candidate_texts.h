// The texts of the candidates, one after another in chunks of a fixed size, each after a
// byte that holds its length: no string per candidate, and no chunk is ever moved, so
// growing costs no copy. A candidate names its text by where it starts. The threads that scan
// the parts of a datafile side by side each fill an arena of their own, numbered in the top
// bits of its starts, so that the line reads them all without a start being changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "candidate_memory.h"

struct candidate_texts {
    // Answers fit many times. Each thread scanning a part of the datafile has a chunk of its
    // own in use, but smaller chunks made the threads wait for their one memory arena more
    // often than they saved.
    static constexpr std::size_t CHUNK_BYTES = std::size_t{1} << 16;
    // The starts of an arena's texts: its number above this bit, where it is in the arena
    // below (an arena of a terabyte of answers is refused as out of memory).
    static constexpr int ARENA_SHIFT = 40;
    std::vector<candidate_block<char>> chunks;
    std::size_t used = CHUNK_BYTES;      // of the last chunk
    candidate_memory* memory = nullptr;  // where chunks come from; null: the heap
    std::uint64_t first_start = 0;       // the arena's number << ARENA_SHIFT

    static std::size_t arena_of(std::uint64_t start) {
        return static_cast<std::size_t>(start >> ARENA_SHIFT);
    }

    // Copies `text` (at most 255 bytes) in; returns where it starts. May throw std::bad_alloc.
    std::uint64_t add(std::string_view text) {
        if (CHUNK_BYTES - used < 1 + text.size()) {
            if ((chunks.size() + 1) * CHUNK_BYTES > std::uint64_t{1} << ARENA_SHIFT) {
                throw std::bad_alloc();
            }
            chunks.push_back(take_candidate_block<char>(memory, CHUNK_BYTES));
            used = 0;
        }
        char* const at = chunks.back().get() + used;
        at[0] = static_cast<char>(text.size());
        std::memcpy(at + 1, text.data(), text.size());
        const std::uint64_t start = first_start + (chunks.size() - 1) * CHUNK_BYTES + used;
        used += 1 + text.size();
        return start;
    }

    // The text that starts at `start`, one of this arena's.
    std::string_view text(std::uint64_t start) const {
        const std::uint64_t in_arena = start - first_start;
        const char* const at = chunks[in_arena / CHUNK_BYTES].get() + in_arena % CHUNK_BYTES;
        return {at + 1, static_cast<unsigned char>(at[0])};
    }
};
