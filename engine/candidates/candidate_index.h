// Finding a candidate by its text in constant time, so that a match costs the same however
// many candidates there are. Open addressing with linear probing over candidate numbers,
// kept at most half full: no allocation per candidate (as std::unordered_set would make),
// and a text is usually found at the first slot probed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "candidate_texts.h"
#include "candidates.h"

struct candidate_index {
    struct slot {
        std::uint32_t hash = 0;
        std::uint32_t number = 0;  // candidate number from 1; 0 for an empty slot
    };
    // Zeroed by calloc, which leaves memory fresh from the system as it comes (zero)
    // instead of clearing it: clearing a large table cost a pass over it before its use.
    struct free_slots {
        void operator()(slot* table) const { std::free(table); }
    };
    std::unique_ptr<slot[], free_slots> slots;
    std::size_t size = 0;  // 0, or a power of two

    // A hash of the text 16 bytes at a time, each pair of 8-byte words multiplied into 128
    // bits and folded. Every match hashes its answer: with std::hash, answering a line on
    // one processor took 3% longer.
    static std::uint32_t hash_of(std::string_view text) {
        const char* const p = text.data();
        const std::size_t n = text.size();
        std::uint64_t h = mix(n, 0x9E3779B97F4A7C15ull);
        if (n > 16) {
            std::size_t at = 0;
            for (; n - at > 16; at += 16)
                h = mix(word_at(p + at) ^ h, word_at(p + at + 8));
            h = mix(word_at(p + n - 16) ^ h, word_at(p + n - 8));  // the last 16, overlapping
        } else if (n >= 8) {
            h = mix(word_at(p) ^ h, word_at(p + n - 8));
        } else {
            std::uint64_t rest = 0;
            std::memcpy(&rest, p, n);
            h = mix(rest ^ h, n);
        }
        return static_cast<std::uint32_t>(h ^ (h >> 32));
    }
    static std::uint64_t word_at(const char* p) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        return word;
    }
    static std::uint64_t mix(std::uint64_t a, std::uint64_t b) {
        __extension__ using wide = unsigned __int128;
        const wide product =
            static_cast<wide>(a ^ 0xA0761D6478BD642Full) * (b ^ 0xE7037ED1A0B428DBull);
        return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
    }

    // The slot of the candidate with this hash for which same_text(number) holds, or the
    // empty slot where it belongs. There must be room: make_room first.
    template <class SameText>
    slot& find_by(std::uint32_t hash, const SameText& same_text) {
        const std::size_t mask = size - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            slot& s = slots[i];
            if (s.number == 0) return s;
            if (s.hash == hash && same_text(s.number)) return s;
        }
    }

    // The slot of the candidate with this text, numbered by its place in `list`.
    slot& find(const candidate_list& list, const candidate_texts& texts, std::string_view text,
               std::uint32_t hash) {
        return find_by(hash, [&](std::uint32_t number) {
            return texts.text(list[number - 1].text_start) == text;
        });
    }

    // Keeps the table at most half full once `count` candidates are in it (may throw
    // std::bad_alloc).
    void make_room(std::size_t count) {
        if (count * 2 <= size) return;
        std::size_t larger = size == 0 ? 1024 : size * 2;  // 8 KiB to start with
        while (count * 2 > larger)
            larger *= 2;
        auto* const made = static_cast<slot*>(std::calloc(larger, sizeof(slot)));
        if (!made) throw std::bad_alloc();
        // One write to each page: the first probe of a page never written would map the
        // zero page, and the first insert into it would fault a second time. (Volatile, as
        // a compiler may drop a store of zero into memory that calloc gave.)
        for (std::size_t k = 0; k < larger; k += 4096 / sizeof(slot))
            static_cast<volatile std::uint32_t&>(made[k].number) = 0;
        const std::unique_ptr<slot[], free_slots> old = std::move(slots);
        slots.reset(made);
        const std::size_t old_size = std::exchange(size, larger);
        const std::size_t mask = size - 1;
        for (std::size_t k = 0; k < old_size; ++k) {
            const slot& s = old[k];
            if (s.number == 0) continue;
            std::size_t i = s.hash & mask;
            while (slots[i].number != 0)
                i = (i + 1) & mask;
            slots[i] = s;
        }
    }

    void clear() {
        slots.reset();
        size = 0;
    }
};
