#include "answer_dominance.h"

#include <algorithm>
#include <atomic>
#include <bitset>
#include <memory>

#include "side_by_side.h"

// Every answer B is compared with the answers A whose keywords are a subset of its own:
// B's subsets of keywords are looked up among the answers' keyword sets, each subset's
// hash made from the last one's by one exclusive or. That takes B's 2^k subsets, k being
// its number of distinct keywords, however many answers there are: linear in the answers,
// where comparing each answer with all that share a keyword grows with their square as a
// datafile grows on a fixed vocabulary. Answers of more keywords than SUBSET_KEYWORDS are
// compared the plain way, through an index by keyword of those answers only.

namespace {

constexpr std::uint32_t NONE = 0xFFFFFFFF;
constexpr std::uint32_t SUBSET_KEYWORDS = 16;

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

std::uint32_t distinct_keywords(const answer_keywords& all, std::uint32_t a) {
    return all.starts[a + 1] - all.starts[a];
}

std::uint64_t mixed(std::uint64_t x) {
    x ^= x >> 31;
    x *= 0x7FB5D329728EA185ULL;
    x ^= x >> 27;
    x *= 0x81DADEF4BC2DD44DULL;
    return x ^ (x >> 33);
}

// The hash of a set of keywords: the exclusive or of its keywords' hashes.
std::uint64_t keyword_hash(std::uint32_t keyword) {
    return mixed(keyword + 0x9E3779B97F4A7C15ULL);
}

std::uint64_t set_hash(const answer_keywords& all, std::uint32_t a, bool with_counts) {
    std::uint64_t h = 0;
    for (std::uint32_t i = all.starts[a]; i < all.starts[a + 1]; ++i)
        h ^= with_counts ? mixed(keyword_hash(all.keywords[i]) + all.counts[i])
                         : keyword_hash(all.keywords[i]);
    return h;
}

// A table from 64-bit hashes to numbers, by open addressing.
struct hash_slots {
    std::vector<std::uint64_t> hashes;
    std::vector<std::uint32_t> values;
    std::size_t mask;

    explicit hash_slots(std::size_t entries) {
        std::size_t size = 1024;
        while (size < 2 * entries)
            size *= 2;
        hashes.assign(size, 0);
        values.assign(size, NONE);
        mask = size - 1;
    }
    // The slot of `h`: the one that holds it, or the empty one where it would go.
    std::size_t slot(std::uint64_t h) const {
        std::size_t at = h & mask;
        while (values[at] != NONE && hashes[at] != h)
            at = (at + 1) & mask;
        return at;
    }
};

// Answers with the same keywords as often each: one group, compared once.
struct answer_group {
    std::uint32_t first;              // its first answer: the one compared
    std::uint32_t second = NONE;      // its second, which ties the first
    std::uint32_t next_alike = NONE;  // the next group with the same set of keywords
    std::uint32_t least_often = 0;    // how often its least frequent keyword is held
};

// Which of `shares` shares the set of keywords with hash `h` belongs to.
std::size_t share_of(std::uint64_t h, std::size_t shares) {
    return (h >> 40) % shares;
}

struct grouping {
    std::vector<answer_group> groups;
    std::vector<std::uint32_t> group_of;    // by answer; NONE for the answers of many keywords
    std::vector<std::uint32_t> most_often;  // by answer: how often its most held keyword is
    // To the first group of each set of keywords, in shares by the set's hash (share_of).
    std::vector<hash_slots> by_keyword_set;
    std::unique_ptr<std::bitset<1 << 24>> maybe_set;  // a quick no for most subsets
    // By group, set by the threads that compare: the first answer with each keyword more
    // often, the first other with each at least as often.
    std::unique_ptr<std::atomic<std::uint32_t>[]> more_by;
    std::unique_ptr<std::atomic<std::uint32_t>[]> equal_by;

    const hash_slots& keyword_sets_like(std::uint64_t set) const {
        return by_keyword_set[share_of(set, by_keyword_set.size())];
    }
};

bool has_few_keywords(const answer_keywords& all, std::uint32_t a) {
    const std::uint32_t k = distinct_keywords(all, a);
    return k > 0 && k <= SUBSET_KEYWORDS;
}

// Whether answers a and b hold the same keywords as often each.
bool alike(const answer_keywords& all, std::uint32_t a, std::uint32_t b) {
    return distinct_keywords(all, a) == distinct_keywords(all, b) &&
           how_covered(all, a, b) != cover::none && how_covered(all, b, a) != cover::none;
}

// For each answer of few keywords, the first answer that holds the same keywords as often
// each (itself, if none before it does); NONE for the others. The answers are shared out
// to threads by the hash of their keywords and counts, each going through its own in
// answer order.
std::vector<std::uint32_t> first_alike_answers(const answer_keywords& all, std::size_t shares) {
    const auto n = static_cast<std::uint32_t>(all.answers());
    std::vector<std::uint64_t> counted(n, 0);
    std::vector<std::uint32_t> first(n, NONE);
    run_side_by_side(shares, [&](std::size_t share) {
        for (std::uint32_t a = static_cast<std::uint32_t>(share); a < n; a += shares) {
            if (has_few_keywords(all, a)) counted[a] = set_hash(all, a, true);
        }
    });
    run_side_by_side(shares, [&](std::size_t share) {
        std::size_t own = 0;
        for (std::uint32_t a = 0; a < n; ++a)
            own += has_few_keywords(all, a) && share_of(counted[a], shares) == share;
        hash_slots by_counts(own);
        struct known {
            std::uint32_t answer;
            std::uint32_t next_same_hash;
        };
        std::vector<known> firsts;
        for (std::uint32_t a = 0; a < n; ++a) {
            if (!has_few_keywords(all, a) || share_of(counted[a], shares) != share) continue;
            const std::size_t at = by_counts.slot(counted[a]);
            std::uint32_t k = by_counts.values[at];
            while (k != NONE && !alike(all, a, firsts[k].answer))
                k = firsts[k].next_same_hash;
            if (k != NONE) {
                first[a] = firsts[k].answer;
                continue;
            }
            first[a] = a;
            firsts.push_back({a, by_counts.values[at]});
            by_counts.hashes[at] = counted[a];
            by_counts.values[at] = static_cast<std::uint32_t>(firsts.size() - 1);
        }
    });
    return first;
}

grouping group_answers(const answer_keywords& all) {
    grouping g;
    const std::size_t n = all.answers();
    const std::size_t shares = threads_for(n / 65536);
    const std::vector<std::uint32_t> first = first_alike_answers(all, shares);
    g.group_of.assign(n, NONE);
    g.most_often.assign(n, 0);
    for (std::uint32_t a = 0; a < n; ++a) {
        const auto counts = all.counts.begin();
        if (distinct_keywords(all, a) > 0) {
            g.most_often[a] = *std::max_element(counts + all.starts[a], counts + all.starts[a + 1]);
        }
        if (first[a] == NONE) continue;
        if (first[a] != a) {
            const std::uint32_t group = g.group_of[first[a]];
            if (g.groups[group].second == NONE) g.groups[group].second = a;
            g.group_of[a] = group;
            continue;
        }
        g.group_of[a] = static_cast<std::uint32_t>(g.groups.size());
        g.groups.push_back({a});
        g.groups.back().least_often =
            *std::min_element(counts + all.starts[a], counts + all.starts[a + 1]);
    }
    std::vector<std::uint64_t> sets(g.groups.size());
    g.maybe_set = std::make_unique<std::bitset<1 << 24>>();
    for (std::size_t group = 0; group < g.groups.size(); ++group) {
        sets[group] = set_hash(all, g.groups[group].first, false);
        g.maybe_set->set(sets[group] >> 40);
    }
    // Each share's table of keyword sets is made by a thread of its own, in group order.
    g.by_keyword_set.reserve(shares);
    for (std::size_t share = 0; share < shares; ++share) {
        std::size_t own = 0;
        for (const std::uint64_t set : sets)
            own += share_of(set, shares) == share;
        g.by_keyword_set.emplace_back(own);
    }
    run_side_by_side(shares, [&](std::size_t share) {
        hash_slots& table = g.by_keyword_set[share];
        for (std::uint32_t group = 0; group < g.groups.size(); ++group) {
            if (share_of(sets[group], shares) != share) continue;
            const std::size_t at = table.slot(sets[group]);
            g.groups[group].next_alike = table.values[at];
            table.hashes[at] = sets[group];
            table.values[at] = group;
        }
    });
    g.more_by = std::make_unique<std::atomic<std::uint32_t>[]>(g.groups.size());
    g.equal_by = std::make_unique<std::atomic<std::uint32_t>[]>(g.groups.size());
    for (std::size_t i = 0; i < g.groups.size(); ++i) {
        g.more_by[i] = NONE;
        g.equal_by[i] = NONE;
    }
    return g;
}

// Sets `first` to `b` if b is less: the threads that compare agree on the least answer
// found, whichever finds it first.
void lower_to(std::atomic<std::uint32_t>& first, std::uint32_t b) {
    std::uint32_t now = first.load(std::memory_order_relaxed);
    while (b < now && !first.compare_exchange_weak(now, b, std::memory_order_relaxed)) {
    }
}

// Compares answer b with every group whose keywords are a subset of b's.
void compare_with_subsets(const answer_keywords& all, const grouping& g, std::uint32_t b) {
    const std::uint32_t first = all.starts[b];
    const std::uint32_t k = distinct_keywords(all, b);
    std::uint64_t h = 0;
    for (std::uint32_t i = 1; i < (std::uint32_t{1} << k); ++i) {
        h ^= keyword_hash(all.keywords[first + __builtin_ctz(i)]);  // Gray code: one changes
        if (!g.maybe_set->test(h >> 40)) continue;
        const hash_slots& sets = g.keyword_sets_like(h);
        const std::size_t at = sets.slot(h);
        for (std::uint32_t group = sets.values[at]; group != NONE;
             group = g.groups[group].next_alike) {
            const answer_group& target = g.groups[group];
            std::atomic<std::uint32_t>& more_by = g.more_by[group];
            std::atomic<std::uint32_t>& equal_by = g.equal_by[group];
            if (group == g.group_of[b] || more_by.load(std::memory_order_relaxed) < b) continue;
            // Once tied, only an answer with more of each keyword is news.
            if (equal_by.load(std::memory_order_relaxed) < b &&
                g.most_often[b] <= target.least_often) {
                continue;
            }
            const cover how = how_covered(all, target.first, b);
            if (how == cover::more) lower_to(more_by, b);
            if (how == cover::equal_or_more) lower_to(equal_by, b);
        }
    }
}

// For every keyword, the answers of many keywords that hold it, in answer order.
struct keyword_index {
    std::vector<std::uint32_t> starts;
    std::vector<std::uint32_t> answers;
};

keyword_index index_many_keyword_answers(const answer_keywords& all) {
    keyword_index index;
    index.starts.assign(all.keyword_numbers + 1, 0);
    const auto indexed = [&](std::uint32_t a) {
        return distinct_keywords(all, a) > SUBSET_KEYWORDS;
    };
    for (std::uint32_t a = 0; a < all.answers(); ++a) {
        if (!indexed(a)) continue;
        for (std::uint32_t i = all.starts[a]; i < all.starts[a + 1]; ++i)
            ++index.starts[all.keywords[i] + 1];
    }
    for (std::size_t k = 1; k < index.starts.size(); ++k)
        index.starts[k] += index.starts[k - 1];
    index.answers.resize(index.starts.back());
    std::vector<std::uint32_t> next(index.starts.begin(), index.starts.end() - 1);
    for (std::uint32_t a = 0; a < all.answers(); ++a) {
        if (!indexed(a)) continue;
        for (std::uint32_t i = all.starts[a]; i < all.starts[a + 1]; ++i)
            index.answers[next[all.keywords[i]]++] = a;
    }
    return index;
}

// The first answers of many keywords that dominate `a`, more and at least equally.
void compare_with_many_keyword_answers(const answer_keywords& all, const keyword_index& index,
                                       std::uint32_t a, std::uint32_t& more_by,
                                       std::uint32_t& equal_by) {
    std::uint32_t rarest = all.keywords[all.starts[a]];
    for (std::uint32_t i = all.starts[a] + 1; i < all.starts[a + 1]; ++i) {
        const std::uint32_t k = all.keywords[i];
        if (index.starts[k + 1] - index.starts[k] < index.starts[rarest + 1] - index.starts[rarest])
            rarest = k;
    }
    for (std::uint32_t n = index.starts[rarest]; n < index.starts[rarest + 1]; ++n) {
        const std::uint32_t b = index.answers[n];
        if (b == a) continue;
        const cover how = how_covered(all, a, b);
        if (how == cover::more) {
            more_by = b;
            return;
        }
        if (how == cover::equal_or_more && equal_by == NONE) equal_by = b;
    }
}

}  // namespace

std::vector<dominated_answer> find_dominated_answers(const answer_keywords& all) {
    const grouping g = group_answers(all);
    // The answers are compared in slices, side by side on threads for a large datafile.
    constexpr std::uint32_t SLICE = 4096;
    std::atomic<std::uint32_t> next_slice{0};
    const auto compare_slices = [&] {
        for (;;) {
            const std::uint32_t from = next_slice.fetch_add(SLICE, std::memory_order_relaxed);
            if (from >= all.answers()) return;
            const std::uint32_t to = std::min<std::uint32_t>(from + SLICE, all.answers());
            for (std::uint32_t b = from; b < to; ++b) {
                if (has_few_keywords(all, b)) compare_with_subsets(all, g, b);
            }
        }
    };
    run_side_by_side(threads_for(all.answers() / SLICE), [&](std::size_t) { compare_slices(); });
    const keyword_index many = index_many_keyword_answers(all);

    std::vector<dominated_answer> found;
    for (std::uint32_t a = 0; a < all.answers(); ++a) {
        if (distinct_keywords(all, a) == 0) continue;  // it matches nothing at all
        std::uint32_t more_by = NONE;
        std::uint32_t equal_by = NONE;
        if (g.group_of[a] != NONE) {
            const answer_group& group = g.groups[g.group_of[a]];
            more_by = g.more_by[g.group_of[a]];
            equal_by = g.equal_by[g.group_of[a]];
            const std::uint32_t twin = a == group.first ? group.second : group.first;
            if (twin != NONE) equal_by = std::min(equal_by, twin);
        }
        if (!many.answers.empty()) {
            std::uint32_t many_more = NONE;
            std::uint32_t many_equal = NONE;
            compare_with_many_keyword_answers(all, many, a, many_more, many_equal);
            more_by = std::min(more_by, many_more);
            equal_by = std::min(equal_by, many_equal);
        }
        if (more_by != NONE) {
            found.push_back({a, more_by, true});
        } else if (equal_by != NONE) {
            found.push_back({a, equal_by, false});
        }
    }
    return found;
}
