#include "answer_dominance.h"

namespace {

enum class cover { none, equal_or_more, more };

// How `b` covers the keywords of `a`: every one at least as often, every one more often, or
// not. Both lists are sorted by keyword number.
cover how_covered(const answer_keywords& all, std::uint32_t a, std::uint32_t b) {
    std::uint32_t j = all.starts[b];
    const std::uint32_t b_end = all.starts[b + 1];
    bool always_more = true;
    for (std::uint32_t i = all.starts[a]; i < all.starts[a + 1]; ++i) {
        const std::uint32_t keyword = all.keywords[i];
        while (j < b_end && all.keywords[j] < keyword)
            ++j;
        if (j == b_end || all.keywords[j] != keyword || all.counts[j] < all.counts[i]) {
            return cover::none;
        }
        if (all.counts[j] == all.counts[i]) always_more = false;
        ++j;
    }
    return always_more ? cover::more : cover::equal_or_more;
}

// For every keyword, the answers that hold it, in answer order.
struct keyword_index {
    std::vector<std::uint32_t> starts;
    std::vector<std::uint32_t> answers;
};

keyword_index index_by_keyword(const answer_keywords& all) {
    keyword_index index;
    index.starts.assign(all.keyword_numbers + 1, 0);
    for (const std::uint32_t keyword : all.keywords)
        ++index.starts[keyword + 1];
    for (std::size_t k = 1; k < index.starts.size(); ++k)
        index.starts[k] += index.starts[k - 1];
    index.answers.resize(all.keywords.size());
    std::vector<std::uint32_t> next(index.starts.begin(), index.starts.end() - 1);
    for (std::uint32_t a = 0; a < all.answers(); ++a) {
        for (std::uint32_t i = all.starts[a]; i < all.starts[a + 1]; ++i)
            index.answers[next[all.keywords[i]]++] = a;
    }
    return index;
}

// A 64-bit sketch of an answer's keywords: b can cover a only if it has every bit of a's.
std::uint64_t sketch_of(const answer_keywords& all, std::uint32_t a) {
    std::uint64_t bits = 0;
    for (std::uint32_t i = all.starts[a]; i < all.starts[a + 1]; ++i)
        bits |= std::uint64_t{1} << ((all.keywords[i] * 0x9E3779B1u) >> 26);
    return bits;
}

}  // namespace

std::vector<dominated_answer> find_dominated_answers(const answer_keywords& all) {
    const keyword_index index = index_by_keyword(all);
    std::vector<std::uint64_t> sketches(all.answers());
    for (std::uint32_t a = 0; a < all.answers(); ++a)
        sketches[a] = sketch_of(all, a);

    std::vector<dominated_answer> found;
    for (std::uint32_t a = 0; a < all.answers(); ++a) {
        const std::uint32_t first = all.starts[a];
        const std::uint32_t last = all.starts[a + 1];
        if (first == last) continue;  // no keywords: it matches nothing at all
        std::uint32_t rarest = all.keywords[first];
        for (std::uint32_t i = first + 1; i < last; ++i) {
            const std::uint32_t k = all.keywords[i];
            if (index.starts[k + 1] - index.starts[k] <
                index.starts[rarest + 1] - index.starts[rarest]) {
                rarest = k;
            }
        }
        const std::uint32_t distinct = last - first;
        bool tied = false;
        dominated_answer best{a, 0, false};
        for (std::uint32_t n = index.starts[rarest]; n < index.starts[rarest + 1]; ++n) {
            const std::uint32_t b = index.answers[n];
            if (b == a || all.starts[b + 1] - all.starts[b] < distinct ||
                (sketches[a] & ~sketches[b]) != 0) {
                continue;
            }
            const cover how = how_covered(all, a, b);
            if (how == cover::more) {
                best = {a, b, true};
                break;
            }
            if (how == cover::equal_or_more && !tied) {
                best = {a, b, false};
                tied = true;
            }
        }
        if (best.never_chosen || tied) found.push_back(best);
    }
    return found;
}
