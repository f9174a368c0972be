// Finding a candidate by its text in constant time, so that a match costs the same however
// many candidates there are. Open addressing with linear probing over candidate numbers,
// kept at most half full: no allocation per candidate (as std::unordered_set would make),
// and a text is usually found at the first slot probed. The hash is keyed with a secret
// drawn when the program starts, so that no datafile can be made whose answers collide; and
// a text that meets a few others of its hash, or many taken slots, before a free slot goes
// into an ordered tree instead, so that even answers that do collide cost a few comparisons
// each, not a search through all of them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "candidate_memory.h"
#include "candidate_texts.h"
#include "candidates.h"

// The secret of the answers' hash. Answers, their order and the draws do not depend on it:
// only where a candidate lies in an index and which thread merges it.
struct answer_hash_key {
    std::uint64_t seed;
    std::uint64_t first;
    std::uint64_t second;
};

// The key that every index of the program hashes with, drawn from the system's random
// source at start-up. Process-wide: the lists of all threads and their merge must hash
// alike.
extern answer_hash_key answer_key;

// Makes `key` the one hashed with (the benchmarks and tests choose theirs); only while no
// index holds anything.
void use_answer_hash_key(const answer_hash_key& key);

struct candidate_index {
    struct slot {
        std::uint32_t hash = 0;
        std::uint32_t number = 0;  // candidate number from 1; 0 for an empty slot
    };
    // Zeroed by calloc, which leaves memory fresh from the system as it comes (zero)
    // instead of clearing it: clearing a large table cost a pass over it before its use.
    // Tables come from `memory` (null: the heap).
    candidate_block<slot> slots;
    std::size_t size = 0;  // 0, or a power of two
    candidate_memory* memory = nullptr;
    // The texts that, when they came, met COLLISION_LIMIT other texts of the same hash, or
    // PROBE_LIMIT taken slots, before a free slot. Slots are never emptied, so a search
    // that meets as many is for a text that can only be here.
    std::map<std::string_view, slot> crowded;
    // How many candidates the index will likely hold in the end (0: no idea), which its
    // growth makes room for at once, up to EXPECTED_GROWTH times the candidates it holds:
    // growing by doubling moved every candidate eight times on the way to 100,000 and
    // faulted in tables that were soon given up. The bound keeps a wrong guess cheap: a
    // table at most four times the size that doubling would make.
    std::size_t expected = 0;
    static constexpr std::size_t EXPECTED_GROWTH = 4;

    // Far more than any search meets by chance in a table at most half full.
    static constexpr std::size_t PROBE_LIMIT = 64;
    static constexpr std::size_t COLLISION_LIMIT = 2;
    // Tables of at least this many bytes come from `memory`.
    static constexpr std::size_t LARGE_TABLE = std::size_t{1} << 20;

    // A hash of the text 16 bytes at a time, each pair of 8-byte words multiplied into 128
    // bits and folded, keyed with answer_key. Every match hashes its answer: with std::hash,
    // answering a line on one processor took 3% longer.
    static std::uint32_t hash_of(std::string_view text) { return hash_with(answer_key, text); }

    static std::uint32_t hash_with(const answer_hash_key& key, std::string_view text) {
        const char* const p = text.data();
        const std::size_t n = text.size();
        std::uint64_t h = mix(key, n, key.seed);
        if (n > 16) {
            std::size_t at = 0;
            for (; n - at > 16; at += 16)
                h = mix(key, word_at(p + at) ^ h, word_at(p + at + 8));
            h = mix(key, word_at(p + n - 16) ^ h, word_at(p + n - 8));  // the last 16, overlapping
        } else if (n >= 8) {
            h = mix(key, word_at(p) ^ h, word_at(p + n - 8));
        } else {
            std::uint64_t rest = 0;
            std::memcpy(&rest, p, n);
            h = mix(key, rest ^ h, n);
        }
        return static_cast<std::uint32_t>(h ^ (h >> 32));
    }
    static std::uint64_t word_at(const char* p) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        return word;
    }
    static std::uint64_t mix(const answer_hash_key& key, std::uint64_t a, std::uint64_t b) {
        __extension__ using wide = unsigned __int128;
        const wide product = static_cast<wide>(a ^ key.first) * (b ^ key.second);
        return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
    }

    // Whether `a` and `b` hold the same bytes: inline, without the library call, as every
    // match compares its answer with the candidate of the same hash. Reads no byte past
    // either text.
    static bool same_text(std::string_view a, std::string_view b) {
        const std::size_t n = a.size();
        if (n != b.size()) return false;
        const char* const p = a.data();
        const char* const q = b.data();
        if (n >= 8) {
            std::uint64_t differ = 0;
            for (std::size_t at = 0; at + 8 < n; at += 8)
                differ |= word_at(p + at) ^ word_at(q + at);
            return (differ | (word_at(p + n - 8) ^ word_at(q + n - 8))) == 0;
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (p[i] != q[i]) return false;
        }
        return true;
    }

    // Where a text is, or goes: its slot, or, with `at` null, among the crowded ones.
    using crowd = std::map<std::string_view, slot>;
    struct place {
        slot* at;
        std::uint32_t number;             // the candidate's, or 0 when the text is not in the index
        crowd::iterator among_crowded{};  // with `at` null: where the text is or goes
    };

    // The place of the text that text() gives, whose hash is `hash`; text_of(number) gives
    // the text of a candidate in the index. Texts are read only for equal hashes. There
    // must be room: make_room first.
    template <class Text, class TextOf>
    [[gnu::always_inline]] place find(std::uint32_t hash, const Text& text, const TextOf& text_of) {
        const std::size_t mask = size - 1;
        std::size_t i = hash & mask;
        std::size_t collisions = 0;
        for (std::size_t probes = 0; probes < PROBE_LIMIT; ++probes, i = (i + 1) & mask) {
            slot& s = slots[i];
            if (s.number == 0) return {&s, 0};
            if (s.hash == hash) {
                if (same_text(text_of(s.number), text())) return {&s, s.number};
                if (++collisions == COLLISION_LIMIT) break;
            }
        }
        const auto at = crowded.lower_bound(text());
        return {nullptr, at != crowded.end() && at->first == text() ? at->second.number : 0, at};
    }

    // The place of `text` in `list`, whose texts lie in `texts`.
    [[gnu::always_inline]] place find(const candidate_list& list, const candidate_texts& texts,
                                      std::string_view text, std::uint32_t hash) {
        return find(
            hash, [&] { return text; },
            [&](std::uint32_t number) { return texts.text(list[number - 1].text_start); });
    }

    // Puts candidate `number`, whose text text() gives (lasting as long as the index), where
    // find said it goes, nothing having been put since. May throw std::bad_alloc for a
    // crowded one.
    template <class Text>
    void put(const place& where, const Text& text, std::uint32_t hash, std::uint32_t number) {
        if (where.at) {
            *where.at = {hash, number};
        } else {
            crowded.emplace_hint(where.among_crowded, text(), slot{hash, number});
        }
    }

    // Keeps the table at most half full once `count` candidates are in it; text_of(number)
    // gives the text of a candidate in it. May throw std::bad_alloc. In whatever order the
    // candidates move in, find looks for each where it went: a move only fills a free slot,
    // and no search for a candidate moved in before runs through a free slot.
    template <class TextOf>
    void make_room(std::size_t count, const TextOf& text_of) {
        if (count * 2 > size) grow(count, text_of);
    }
    // make_room for the texts of `list` in `texts`.
    void make_room(std::size_t count, const candidate_list& list, const candidate_texts& texts) {
        make_room(count,
                  [&](std::uint32_t number) { return texts.text(list[number - 1].text_start); });
    }

    // make_room's growth, when the table would be more than half full.
    template <class TextOf>
    [[gnu::noinline]] void grow(std::size_t count, const TextOf& text_of) {
        std::size_t needed = size == 0 ? 1024 : size * 2;  // 8 KiB to start with
        while (count * 2 > needed)
            needed *= 2;
        std::size_t larger = needed;
        while (std::min(expected, count * EXPECTED_GROWTH) * 2 > larger)
            larger *= 2;
        candidate_index grown;
        grown.memory = memory;
        grown.slots = table_of(larger);
        if (!grown.slots && larger > needed) {  // no memory for the guess: only what is needed
            larger = needed;
            grown.slots = table_of(larger);
        }
        if (!grown.slots) throw std::bad_alloc();
        grown.size = larger;
        // One write to each page: the first probe of a page never written would map the
        // zero page, and the first insert into it would fault a second time. (Volatile, as
        // a compiler may drop a store of zero into memory that calloc gave.)
        for (std::size_t k = 0; k < larger; k += 4096 / sizeof(slot))
            static_cast<volatile std::uint32_t&>(grown.slots[k].number) = 0;
        // The crowded stay in their tree unless a slot is free for them now. (Out of memory
        // past this point, the index is left unusable: its line is given up.)
        grown.expected = expected;
        grown.crowded = std::move(crowded);
        for (auto at = grown.crowded.begin(); at != grown.crowded.end();) {
            slot* const free = grown.free_slot_for(at->second.hash);
            if (!free) {
                ++at;
                continue;
            }
            *free = at->second;
            at = grown.crowded.erase(at);
        }
        for (std::size_t k = 0; k < size; ++k) {
            const slot& s = slots[k];
            if (s.number == 0) continue;
            if (slot* const free = grown.free_slot_for(s.hash)) {
                *free = s;  // the text is read only for a crowded one
            } else {
                grown.crowded.emplace(text_of(s.number), s);
            }
        }
        *this = std::move(grown);
    }

    void clear() {
        slots.reset();
        size = 0;
        crowded.clear();
        expected = 0;
    }

private:
    // A table of `slots_in_table` empty slots, or null. A small table goes to the heap
    // whatever `memory` is: the index soon outgrows it, and the heap reuses what it frees,
    // where a reservation would keep it resident until the line ends.
    candidate_block<slot> table_of(std::size_t slots_in_table) {
        const std::size_t bytes = slots_in_table * sizeof(slot);
        candidate_block_release release;
        void* const table =
            take_candidate_memory(bytes >= LARGE_TABLE ? memory : nullptr, bytes, true, release);
        return candidate_block<slot>(static_cast<slot*>(table), release);
    }

    // The free slot where find would look for a text with this hash that is not in the
    // index, or null when it would look among the crowded.
    slot* free_slot_for(std::uint32_t hash) {
        const std::size_t mask = size - 1;
        std::size_t i = hash & mask;
        std::size_t collisions = 0;
        for (std::size_t probes = 0; probes < PROBE_LIMIT; ++probes, i = (i + 1) & mask) {
            if (slots[i].number == 0) return &slots[i];
            if (slots[i].hash == hash && ++collisions == COLLISION_LIMIT) break;
        }
        return nullptr;
    }
};
