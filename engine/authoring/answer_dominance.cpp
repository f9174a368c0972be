#include "answer_dominance.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "candidate_index.h"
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
constexpr std::uint32_t SUBSET_BATCH = 128;  // subsets looked up together

enum class cover { none, equal_or_more, more };

// How `b` covers the keywords of `a`: every one at least as often, every one more often, or
// not. Both lists are sorted by keyword number.
cover how_covered(const answer_keywords& all, std::uint32_t a_from, std::uint32_t a_to,
                  std::uint32_t b) {
    std::uint32_t j = all.starts[b];
    const std::uint32_t b_end = all.starts[b + 1];
    bool always_more = true;
    for (std::uint32_t i = a_from; i < a_to; ++i) {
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

cover how_covered(const answer_keywords& all, std::uint32_t a, std::uint32_t b) {
    return how_covered(all, all.starts[a], all.starts[a + 1], b);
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

// The hash of a set of keywords: the exclusive or of its keywords' hashes. Keyed with the
// answers' secret, as the program's own indexes are, so that no datafile can be made whose
// sets of keywords crowd one slot of the tables below.
std::uint64_t keyword_hash(std::uint32_t keyword) {
    return mixed(keyword + answer_key.seed);
}

std::uint64_t set_hash(const answer_keywords& all, std::uint32_t a, bool with_counts) {
    std::uint64_t h = 0;
    for (std::uint32_t i = all.starts[a]; i < all.starts[a + 1]; ++i)
        h ^= with_counts ? mixed(keyword_hash(all.keywords[i]) + all.counts[i])
                         : keyword_hash(all.keywords[i]);
    return h;
}

// A table from 64-bit hashes to numbers, by open addressing. Each hash lies beside its
// number, so that a look-up that misses the cache misses it once.
struct hash_slots {
    struct slot {
        std::uint64_t hash = 0;
        std::uint32_t value = NONE;
    };
    std::vector<slot> slots;
    std::size_t mask;

    explicit hash_slots(std::size_t entries) {
        std::size_t size = 1024;
        while (size < 2 * entries)
            size *= 2;
        slots.assign(size, slot{});
        mask = size - 1;
    }
    // The slot of `h`: the one that holds it, or the empty one where it would go.
    std::size_t slot_of(std::uint64_t h) const {
        std::size_t at = h & mask;
        while (slots[at].value != NONE && slots[at].hash != h)
            at = (at + 1) & mask;
        return at;
    }
};

// Answers with the same keywords as often each: one group, compared once.
struct answer_group {
    std::uint32_t first;          // its first answer: the one compared
    std::uint32_t second = NONE;  // its second, which ties the first
};

// What the comparisons read and write of a group, together in one place: each look-up of
// a group is then one miss of the cache, not several.
struct group_target {
    std::uint32_t first = NONE;       // the group's first answer
    std::uint32_t next_alike = NONE;  // the next group with the same set of keywords
    std::uint32_t least_often = 0;    // how often its least frequent keyword is held
    std::uint32_t keywords_from = 0;  // where its first answer's keywords are, and end
    std::uint32_t keywords_to = 0;
    // Set by the threads that compare: the first answer with each keyword more often, the
    // first other with each at least as often.
    std::atomic<std::uint32_t> more_by{NONE};
    std::atomic<std::uint32_t> equal_by{NONE};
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
    // A quick no for most subsets: bit (h >> 40) of these words is set for each set's hash h.
    std::vector<std::uint64_t> maybe_set;
    std::unique_ptr<group_target[]> targets;  // by group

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
    // Which share each answer is, in a list every thread reads through; NO_SHARE for those
    // of many keywords or none.
    constexpr std::uint8_t NO_SHARE = 0xFF;
    std::vector<std::uint8_t> share_of_answer(n, NO_SHARE);
    run_slices_side_by_side(n, shares, [&](std::size_t from, std::size_t to) {
        for (auto a = static_cast<std::uint32_t>(from); a < to; ++a) {
            if (!has_few_keywords(all, a)) continue;
            counted[a] = set_hash(all, a, true);
            share_of_answer[a] = static_cast<std::uint8_t>(share_of(counted[a], shares));
        }
    });
    run_side_by_side(shares, [&](std::size_t share) {
        std::size_t own = 0;
        for (std::uint32_t a = 0; a < n; ++a)
            own += share_of_answer[a] == share;
        hash_slots by_counts(own);
        struct known {
            std::uint32_t answer;
            std::uint32_t next_same_hash;
        };
        std::vector<known> firsts;
        for (std::uint32_t a = 0; a < n; ++a) {
            if (share_of_answer[a] != share) continue;
            const std::size_t at = by_counts.slot_of(counted[a]);
            std::uint32_t k = by_counts.slots[at].value;
            while (k != NONE && !alike(all, a, firsts[k].answer))
                k = firsts[k].next_same_hash;
            if (k != NONE) {
                first[a] = firsts[k].answer;
                continue;
            }
            first[a] = a;
            firsts.push_back({a, by_counts.slots[at].value});
            by_counts.slots[at] = {counted[a], static_cast<std::uint32_t>(firsts.size() - 1)};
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
    const auto counts = all.counts.begin();
    run_slices_side_by_side(n, shares, [&](std::size_t from, std::size_t to) {
        for (std::size_t a = from; a < to; ++a) {
            if (distinct_keywords(all, static_cast<std::uint32_t>(a)) == 0) continue;
            g.most_often[a] = *std::max_element(counts + all.starts[a], counts + all.starts[a + 1]);
        }
    });
    g.groups.reserve(n);
    for (std::uint32_t a = 0; a < n; ++a) {
        if (first[a] == NONE) continue;
        if (first[a] != a) {
            const std::uint32_t group = g.group_of[first[a]];
            if (g.groups[group].second == NONE) g.groups[group].second = a;
            g.group_of[a] = group;
            continue;
        }
        g.group_of[a] = static_cast<std::uint32_t>(g.groups.size());
        g.groups.push_back({a});
    }
    g.targets = std::make_unique<group_target[]>(g.groups.size());
    run_slices_side_by_side(g.groups.size(), shares, [&](std::size_t from, std::size_t to) {
        for (std::size_t group = from; group < to; ++group) {
            const std::uint32_t a = g.groups[group].first;
            g.targets[group].first = a;
            g.targets[group].keywords_from = all.starts[a];
            g.targets[group].keywords_to = all.starts[a + 1];
            g.targets[group].least_often =
                *std::min_element(counts + all.starts[a], counts + all.starts[a + 1]);
        }
    });
    std::vector<std::uint64_t> sets(g.groups.size());
    run_slices_side_by_side(g.groups.size(), shares, [&](std::size_t from, std::size_t to) {
        for (std::size_t group = from; group < to; ++group)
            sets[group] = set_hash(all, g.groups[group].first, false);
    });
    g.maybe_set.assign(std::size_t{1} << 18, 0);
    std::vector<std::size_t> own(shares, 0);
    for (const std::uint64_t set : sets) {
        g.maybe_set[set >> 46] |= std::uint64_t{1} << ((set >> 40) & 63);
        ++own[share_of(set, shares)];
    }
    // Each share's table of keyword sets is made by a thread of its own, in group order.
    g.by_keyword_set.assign(shares, hash_slots(0));
    run_side_by_side(shares, [&](std::size_t share) {
        hash_slots& table = g.by_keyword_set[share];
        table = hash_slots(own[share]);
        for (std::uint32_t group = 0; group < g.groups.size(); ++group) {
            if (share_of(sets[group], shares) != share) continue;
            const std::size_t at = table.slot_of(sets[group]);
            g.targets[group].next_alike = table.slots[at].value;
            table.slots[at] = {sets[group], group};
        }
    });
    return g;
}

// Sets `first` to `b` if b is less: the threads that compare agree on the least answer
// found, whichever finds it first.
void lower_to(std::atomic<std::uint32_t>& first, std::uint32_t b) {
    std::uint32_t now = first.load(std::memory_order_relaxed);
    while (b < now && !first.compare_exchange_weak(now, b, std::memory_order_relaxed)) {
    }
}

// Compares answer b with the groups whose keywords are one of `count` subsets of b's, with
// those sets' hashes. The subsets are looked up in steps, each step's reads of memory
// started for all of them before the first is used (prefetched), so that their misses of
// the cache overlap.
void compare_with_sets(const answer_keywords& all, const grouping& g, std::uint32_t b,
                       std::uint64_t* hashes, std::uint32_t count) {
    // The subsets that may be a group's set of keywords, and the slots they would be in.
    std::uint32_t maybe = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t set = hashes[i];
        if (!(g.maybe_set[set >> 46] >> ((set >> 40) & 63) & 1)) continue;
        const hash_slots& table = g.keyword_sets_like(set);
        __builtin_prefetch(&table.slots[set & table.mask]);
        hashes[maybe++] = set;
    }
    std::uint32_t groups[SUBSET_BATCH];
    std::uint32_t found = 0;
    for (std::uint32_t i = 0; i < maybe; ++i) {
        const hash_slots& table = g.keyword_sets_like(hashes[i]);
        const std::uint32_t group = table.slots[table.slot_of(hashes[i])].value;
        if (group == NONE) continue;
        __builtin_prefetch(&g.targets[group]);
        groups[found++] = group;
    }
    for (std::uint32_t i = 0; i < found; ++i) {
        const group_target& target = g.targets[groups[i]];
        __builtin_prefetch(&all.keywords[target.keywords_from]);
        __builtin_prefetch(&all.counts[target.keywords_from]);
    }
    for (std::uint32_t i = 0; i < found; ++i) {
        for (std::uint32_t group = groups[i]; group != NONE; group = g.targets[group].next_alike) {
            group_target& target = g.targets[group];
            std::atomic<std::uint32_t>& more_by = target.more_by;
            std::atomic<std::uint32_t>& equal_by = target.equal_by;
            if (group == g.group_of[b] || more_by.load(std::memory_order_relaxed) < b) continue;
            // Once tied, only an answer with more of each keyword is news.
            if (equal_by.load(std::memory_order_relaxed) < b &&
                g.most_often[b] <= target.least_often) {
                continue;
            }
            const cover how = how_covered(all, target.keywords_from, target.keywords_to, b);
            if (how == cover::more) lower_to(more_by, b);
            if (how == cover::equal_or_more) lower_to(equal_by, b);
        }
    }
}

// Compares answer b with every group whose keywords are a subset of b's, the subsets in
// batches.
void compare_with_subsets(const answer_keywords& all, const grouping& g, std::uint32_t b) {
    const std::uint32_t first = all.starts[b];
    const std::uint32_t subsets = (std::uint32_t{1} << distinct_keywords(all, b)) - 1;
    std::uint64_t hashes[SUBSET_BATCH];
    std::uint32_t count = 0;
    std::uint64_t h = 0;
    for (std::uint32_t i = 1; i <= subsets; ++i) {
        h ^= keyword_hash(all.keywords[first + __builtin_ctz(i)]);  // Gray code: one changes
        hashes[count++] = h;
        __builtin_prefetch(&g.maybe_set[h >> 46]);
        if (count == SUBSET_BATCH || i == subsets) {
            compare_with_sets(all, g, b, hashes, count);
            count = 0;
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
            more_by = g.targets[g.group_of[a]].more_by;
            equal_by = g.targets[g.group_of[a]].equal_by;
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
