// Adding one keyword match to a list of candidates, found by its text in the list's index:
// the list of each thread's scan (candidate_collection.cpp) and the word-by-word model's
// (word_by_word.cpp) grow this way. Inline: the one pass calls it for every matching
// keyword.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "candidate_index.h"
#include "candidate_texts.h"
#include "candidates.h"

// One keyword match, before it is a candidate: the answer is copied only if it is new.
struct match {
    std::string_view text;
    std::uint32_t hits;
    std::uint64_t first_report;
    std::uint32_t hash = candidate_index::hash_of(text);
};

// The candidate with the text of `found` in `list` takes its hits and, when earlier, its
// first report; without one, `found` joins the list, its text copied into `texts`. May
// throw std::bad_alloc.
inline void add_to_candidate(candidate_list& list, candidate_texts& texts, candidate_index& by_text,
                             const match& found) {
    by_text.make_room(list.size() + 1, list, texts);
    const candidate_index::place place = by_text.find(list, texts, found.text, found.hash);
    if (place.number != 0) {
        candidate& c = list[place.number - 1];
        c.hits += found.hits;
        if (found.first_report < c.first_report) c.first_report = found.first_report;
        return;
    }
    // Room first, so that nothing fails once the text is in.
    list.make_room();
    const std::uint64_t start = texts.add(found.text);
    list.push_back({start, found.hash, found.hits, found.first_report});
    by_text.put(
        place, [&] { return texts.text(start); }, found.hash,
        static_cast<std::uint32_t>(list.size()));
}
