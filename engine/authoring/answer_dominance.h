// Which answers another answer always matches at least as well. An answer's hits for a typed
// line add up, over the line's words, how often the word is typed times how often it is a
// keyword of the answer, counted over all the answer's entries. So answer B has at least as
// many hits as answer A for every line exactly when B holds every keyword of A at least as
// often; and more hits for every line that gives A any exactly when B holds each keyword of
// A more often. A is then never chosen, or chosen at best in a tie.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The keywords of every answer, counted: answer a holds keywords[k] counts[k] times for k
// from starts[a] to starts[a + 1], sorted by keyword number.
struct answer_keywords {
    std::vector<std::uint32_t> starts{0};
    std::vector<std::uint32_t> keywords;
    std::vector<std::uint32_t> counts;
    std::uint32_t keyword_numbers = 0;  // keywords are numbered from 0 to this

    std::size_t answers() const { return starts.size() - 1; }
};

struct dominated_answer {
    std::uint32_t answer;
    std::uint32_t by;   // the first answer (by number) that dominates it, strictly if any
    bool never_chosen;  // strictly: `by` has more hits for every line that gives `answer` any
};

// The answers with keywords that another answer dominates, in answer order. Only the
// answers that hold the answer's rarest keyword are compared with it (an index by keyword),
// so a large datafile of varied entries takes far less than a comparison of every pair.
std::vector<dominated_answer> find_dominated_answers(const answer_keywords& answers);
