// Adding one keyword match to a list of candidates, found by its text in the list's index:
// the list of each thread's scan (candidate_collection.cpp) and the word-by-word model's
// (word_by_word.cpp) grow this way. Inline: the one pass calls it for every matching
// keyword.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "candidate_index.h"
#include "candidate_texts.h"
#include "candidates.h"
#include "datafile.h"

// One keyword match, before it is a candidate: the answer is copied only if it is new.
struct match {
    std::string_view text;
    std::uint32_t hits;
    std::uint64_t first_report;
    std::uint32_t hash = candidate_index::hash_of(text);
};

// `c` takes the hits of a match of its text and, when earlier, its first report.
inline void take_match(candidate& c, std::uint32_t hits, std::uint64_t first_report) {
    c.hits += hits;
    if (first_report < c.first_report) c.first_report = first_report;
}

// The candidate with the text of `found` in `list` takes its hits and, when earlier, its
// first report; without one, `found` joins the list, its text copied into `texts`. Gives
// the candidate. May throw std::bad_alloc.
[[gnu::always_inline]] inline candidate& add_to_candidate(candidate_list& list,
                                                          candidate_texts& texts,
                                                          candidate_index& by_text,
                                                          const match& found) {
    by_text.make_room(list.size() + 1, list, texts);
    const candidate_index::place place = by_text.find(list, texts, found.text, found.hash);
    if (place.number != 0) {
        candidate& c = list[place.number - 1];
        take_match(c, found.hits, found.first_report);
        return c;
    }
    // Room first, so that nothing fails once the text is in.
    list.make_room();
    const std::uint64_t start = texts.add(found.text);
    list.push_back({start, found.hash, found.hits, found.first_report});
    by_text.put(
        place, [&] { return texts.text(start); }, found.hash,
        static_cast<std::uint32_t>(list.size()));
    return list[list.size() - 1];
}

// Matches on their way into a list, a few at a time. The candidate that a match reached
// last is kept at hand with its text: a match of the same answer adds to it straight away,
// without hashing its answer or the index and the chain of loads that leads to a candidate's
// text. Otherwise each match's slot in the index is fetched from memory as the match is
// reported, and the match is added only once PENDING more have come, so that the scan goes
// on while the slot is on its way instead of waiting for it. A held answer is copied in, as
// the read it lies in may be gone by then (a mapped file would outlast it, but keeping those
// in place was no faster: the copy is of a few dozen bytes in the cache).
struct pending_matches {
    static constexpr std::size_t PENDING = 8;
    struct held {
        std::uint32_t hits;
        std::uint32_t hash;
        std::uint64_t first_report;
        std::size_t length;
        char text[ANSWER_LIMIT];
        match found() const { return {{text, length}, hits, first_report, hash}; }
    };
    std::array<held, PENDING> ring;
    std::size_t count = 0;  // matches held, the oldest at ring[(next - count) % PENDING]
    std::size_t next = 0;
    candidate* last = nullptr;  // the candidate that a match reached last
    std::string_view last_text;

    // Adds the match of `answer` to the last candidate if it is its; else adds the oldest
    // match to `list` once PENDING are held, then holds this one. May throw std::bad_alloc,
    // and then the match is not held.
    void add(candidate_list& list, candidate_texts& texts, candidate_index& by_text,
             std::string_view answer, std::uint32_t hits, std::uint64_t first_report) {
        if (last && candidate_index::same_text(last_text, answer)) {
            take_match(*last, hits, first_report);
            return;
        }
        const match found{answer, hits, first_report};
        if (by_text.size != 0) {
            __builtin_prefetch(&by_text.slots[found.hash & (by_text.size - 1)], 1);
        }
        held& into = ring[next];
        if (count == PENDING) {
            reached(add_to_candidate(list, texts, by_text, into.found()), texts);
            --count;
        }
        into.hits = found.hits;
        into.hash = found.hash;
        into.first_report = found.first_report;
        into.length = answer.size();
        std::memcpy(into.text, answer.data(), answer.size());
        next = (next + 1) % PENDING;
        ++count;
    }

    void reached(candidate& c, const candidate_texts& texts) {
        last = &c;
        last_text = texts.text(c.text_start);
    }

    // Adds every match held, oldest first. May throw std::bad_alloc, and then the matches
    // not yet added are dropped.
    void add_all(candidate_list& list, candidate_texts& texts, candidate_index& by_text) {
        while (count > 0) {
            const std::size_t oldest = (next + PENDING - count) % PENDING;
            --count;
            add_to_candidate(list, texts, by_text, ring[oldest].found());
        }
    }
};
