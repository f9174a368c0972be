#include "keyword_starts.h"

#include "keyword_starts_kernel.h"

namespace {

// The group of words that begin with the folded byte `first`: the one already made for it,
// or a new one; past sixteen first bytes, words share groups in turn.
unsigned group_of(keyword_fingerprint& fingerprint, unsigned char first) {
    for (unsigned group = 0; group < fingerprint.groups; ++group) {
        if (fingerprint.first_bytes[group] == first) return group;
    }
    if (fingerprint.groups == 16) return first % 16;
    fingerprint.first_bytes[fingerprint.groups] = first;
    return fingerprint.groups++;
}

// Sets `bit` in the entries of `byte`'s nibbles, as the byte is with bit 5 set or clear.
void add_nibbles(unsigned char (&low)[16], unsigned char (&high)[16], unsigned char byte,
                 unsigned char bit) {
    low[byte & 15] |= bit;
    high[byte >> 4] |= bit;
    high[(byte & ~0x20) >> 4] |= bit;
}

// Sets `bit` for the byte at `at` of a keyword equal to `word`: one of the word's own, a
// delimiter just past it, or any byte past that.
void add_following_byte(unsigned char (&low)[16], unsigned char (&high)[16], std::string_view word,
                        std::size_t at, unsigned char bit) {
    if (at < word.size()) {
        add_nibbles(low, high, static_cast<unsigned char>(word[at] | 0x20), bit);
        return;
    }
    for (int c = 0; c < 256; ++c) {
        if (at > word.size() || is_delimiter_byte(static_cast<unsigned char>(c))) {
            low[c & 15] |= bit;
            high[c >> 4] |= bit;
        }
    }
}

}  // namespace

void add_to_fingerprint(keyword_fingerprint& fingerprint, std::string_view word) {
    const auto first = static_cast<unsigned char>(word[0] | 0x20);
    const unsigned group = group_of(fingerprint, first);
    if (group >= 8) fingerprint.pair_sets = 2;
    keyword_pair_tables& tables = fingerprint.pairs[group / 8];
    const auto bit = static_cast<unsigned char>(1u << (group % 8));
    add_nibbles(tables.first_low, tables.first_high, first, bit);
    add_following_byte(tables.second_low, tables.second_high, word, 1, bit);
    add_following_byte(tables.third_low, tables.third_high, word, 2, bit);
    const std::uint32_t slot = fingerprint_slot(word.data(), word.size());
    fingerprint.bits[slot >> 6] |= std::uint64_t{1} << (slot & 63);
}

bool instruction_set_available(instruction_set set) {
    __builtin_cpu_init();
    switch (set) {
        case instruction_set::sse2:
            return true;
        // Those files are also built for the bit instructions that came with AVX2.
        case instruction_set::avx2:
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                   __builtin_cpu_supports("bmi2");
        case instruction_set::avx512:
            return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("bmi") &&
                   __builtin_cpu_supports("bmi2");
    }
    return false;
}

namespace {

instruction_set set_in_use = instruction_set::sse2;

keyword_start_scan scan_of(instruction_set set) {
    switch (set) {
        case instruction_set::avx512:
            return scan_keyword_starts_avx512;
        case instruction_set::avx2:
            return scan_keyword_starts_avx2;
        case instruction_set::sse2:
            break;
    }
    return scan_keyword_starts_sse2;
}

// The widest available, once at start-up.
keyword_start_scan chosen_at_start_up() {
    for (const instruction_set set : {instruction_set::avx512, instruction_set::avx2}) {
        if (instruction_set_available(set)) {
            set_in_use = set;
            return scan_of(set);
        }
    }
    return scan_keyword_starts_sse2;
}

}  // namespace

keyword_start_scan scan_keyword_starts = chosen_at_start_up();

bool use_instruction_set(instruction_set set) {
    if (!instruction_set_available(set)) return false;
    set_in_use = set;
    scan_keyword_starts = scan_of(set);
    return true;
}

instruction_set instruction_set_in_use() {
    return set_in_use;
}
