// Numbers for distinct texts: the first text of each kind gets the next number, equal texts
// get the same one. The texts are views that must outlive the table (the tools keep them in
// the mapped datafile). Open addressing over one array: a large datafile holds millions.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "candidate_index.h"
#include "words.h"

// The texts come from a datafile, which anyone may have written: they are hashed with the
// key the answers' index draws at start-up, so that no file can be made whose texts all
// meet in one run of slots. Widened to 64 bits: the tables take their slot from the low
// bits, the threads their share from the high ones.
inline std::uint64_t keyed_text_hash(const answer_hash_key& key, std::string_view text) {
    return candidate_index::mix(key, candidate_index::hash_with(key, text), text.size());
}

// Compares texts exactly, byte for byte (answers, lines).
struct exact_texts {
    static std::uint64_t hash(std::string_view text) { return keyed_text_hash(answer_key, text); }
    static bool equal(std::string_view a, std::string_view b) { return a == b; }
};

// Compares texts as keywords are compared: A to Z equal to their lower-case forms. Hashes
// the folded text, a piece at a time, each piece's hash keying the next.
struct folded_texts {
    static std::uint64_t hash(std::string_view text) {
        answer_hash_key key = answer_key;
        std::uint64_t h = 0;
        char folded[256];
        do {
            const std::size_t piece = std::min(text.size(), sizeof folded);
            for (std::size_t i = 0; i < piece; ++i)
                folded[i] = fold_case(text[i]);
            h = keyed_text_hash(key, std::string_view(folded, piece));
            key.seed ^= h;
            text.remove_prefix(piece);
        } while (!text.empty());
        return h;
    }
    static bool equal(std::string_view a, std::string_view b) { return equal_ignoring_case(a, b); }
};

template <class Texts>
struct text_table {
    static constexpr std::uint32_t EMPTY = 0xFFFFFFFF;
    std::vector<std::string_view> texts;  // by number: the first text seen of each
    std::vector<std::uint32_t> slots = std::vector<std::uint32_t>(1024, EMPTY);
    std::vector<std::uint64_t> slot_hashes = std::vector<std::uint64_t>(1024, 0);

    struct found {
        std::uint32_t number;
        bool is_new;
    };

    found number_of(std::string_view text) { return number_of(text, Texts::hash(text)); }

    // The same, with the text's hash already made (Texts::hash).
    found number_of(std::string_view text, std::uint64_t h) {
        const std::size_t mask = slots.size() - 1;
        for (std::size_t at = h & mask;; at = (at + 1) & mask) {
            const std::uint32_t number = slots[at];
            if (number == EMPTY) {
                slots[at] = static_cast<std::uint32_t>(texts.size());
                slot_hashes[at] = h;
                texts.push_back(text);
                if (texts.size() * 2 > slots.size()) grow();
                return {static_cast<std::uint32_t>(texts.size() - 1), true};
            }
            if (slot_hashes[at] == h && Texts::equal(texts[number], text)) return {number, false};
        }
    }

    std::size_t size() const { return texts.size(); }

    // Makes room for `count` texts without growing.
    void reserve(std::size_t count) {
        texts.reserve(count);
        while (slots.size() < 2 * count)
            grow();
    }

private:
    void grow() {
        std::vector<std::uint32_t> old_slots(slots.size() * 2, EMPTY);
        std::vector<std::uint64_t> old_hashes(slots.size() * 2, 0);
        old_slots.swap(slots);
        old_hashes.swap(slot_hashes);
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = 0; i < old_slots.size(); ++i) {
            if (old_slots[i] == EMPTY) continue;
            std::size_t at = old_hashes[i] & mask;
            while (slots[at] != EMPTY)
                at = (at + 1) & mask;
            slots[at] = old_slots[i];
            slot_hashes[at] = old_hashes[i];
        }
    }
};
