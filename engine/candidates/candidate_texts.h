// The texts of the candidates, one after another in chunks of a fixed size, each after a
// byte that holds its length: no string per candidate, and no chunk is ever moved, so
// growing costs no copy. A candidate names its text by where it starts. The chunks of one arena can
// be handed to another (the parts of a datafile, scanned side by side, each fill one), which moves
// no byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "candidate_memory.h"

struct candidate_texts {
    // Answers fit many times. Each thread scanning a part of the datafile has a chunk of its
    // own in use, but smaller chunks made the threads wait for their one memory arena more
    // often than they saved.
    static constexpr std::size_t CHUNK_BYTES = std::size_t{1} << 16;
    std::vector<candidate_block<char>> chunks;
    std::size_t used = CHUNK_BYTES;      // of the last chunk
    candidate_memory* memory = nullptr;  // where chunks come from; null: the heap

    // Copies `text` (at most 255 bytes) in; returns where it starts. May throw std::bad_alloc.
    std::uint64_t add(std::string_view text) {
        if (CHUNK_BYTES - used < 1 + text.size()) {
            chunks.push_back(take_candidate_block<char>(memory, CHUNK_BYTES));
            used = 0;
        }
        char* const at = chunks.back().get() + used;
        at[0] = static_cast<char>(text.size());
        std::memcpy(at + 1, text.data(), text.size());
        const std::uint64_t start = (chunks.size() - 1) * CHUNK_BYTES + used;
        used += 1 + text.size();
        return start;
    }

    std::string_view text(std::uint64_t start) const {
        const char* const at = chunks[start / CHUNK_BYTES].get() + start % CHUNK_BYTES;
        return {at + 1, static_cast<unsigned char>(at[0])};
    }

    // Takes over the chunks of `other`; returns what to add to the starts of its texts.
    // May throw std::bad_alloc (and then takes none).
    std::uint64_t take_over(candidate_texts& other) {
        const std::uint64_t shift = chunks.size() * CHUNK_BYTES;
        chunks.reserve(chunks.size() + other.chunks.size());
        for (auto& chunk : other.chunks)
            chunks.push_back(std::move(chunk));
        used = other.used;
        other.chunks.clear();
        other.used = CHUNK_BYTES;
        return shift;
    }
};
