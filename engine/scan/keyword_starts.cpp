#include "keyword_starts.h"

#include <errno.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "keyword_starts_kernel.h"

namespace {

// The group of words that begin with the folded byte `first`: the one already made for it,
// or a new one; past sixteen first bytes, words share groups in turn.
unsigned group_of(keyword_fingerprint& fingerprint, unsigned char first) {
    for (unsigned group = 0; group < fingerprint.groups; ++group) {
        if (fingerprint.group_firsts[group] == first) return group;
    }
    if (fingerprint.groups == 16) return first % 16;
    fingerprint.group_firsts[fingerprint.groups] = first;
    return fingerprint.groups++;
}

// Sets `bit` in the entries of every byte for which `may_stand(byte)` holds: those of its
// nibbles and of the byte itself (bit 7 dropped).
template <class MayStand>
void add_bytes(unsigned char (&low)[16], unsigned char (&high)[16], unsigned char (&bytes)[128],
               unsigned char bit, MayStand may_stand) {
    for (unsigned c = 0; c < 256; ++c) {
        if (!may_stand(static_cast<unsigned char>(c))) continue;
        low[c & 15] |= bit;
        high[c >> 4] |= bit;
        bytes[c & 127] |= bit;
    }
}

// Sets `bit` for the byte at `at` of a keyword equal to `word`: one of the word's own (bit 5
// set or not), a delimiter just past it, or any byte past that.
void add_following_byte(unsigned char (&low)[16], unsigned char (&high)[16],
                        unsigned char (&bytes)[128], std::string_view word, std::size_t at,
                        unsigned char bit) {
    add_bytes(low, high, bytes, bit, [&](unsigned char c) {
        if (at < word.size()) return (c | 0x20) == (static_cast<unsigned char>(word[at]) | 0x20);
        return at > word.size() || is_delimiter_byte(c);
    });
}

}  // namespace

void add_to_fingerprint(keyword_fingerprint& fingerprint, std::string_view word) {
    const auto first = static_cast<unsigned char>(word[0] | 0x20);
    const unsigned group = group_of(fingerprint, first);
    if (group >= 8) fingerprint.table_sets = 2;
    keyword_byte_tables& tables = fingerprint.byte_tables[group / 8];
    const auto bit = static_cast<unsigned char>(1u << (group % 8));
    for (std::size_t at = 0; at < KEYWORD_BYTES_TESTED; ++at)
        add_following_byte(tables.low[at], tables.high[at], tables.bytes[at], word, at, bit);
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
        case instruction_set::avx512vbmi:
            return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi") &&
                   __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
    }
    return false;
}

namespace {

instruction_set set_in_use = instruction_set::sse2;

keyword_start_scan scan_of(instruction_set set) {
    switch (set) {
        case instruction_set::avx512vbmi:
            return scan_keyword_starts_avx512vbmi;
        case instruction_set::avx512:
            return scan_keyword_starts_avx512;
        case instruction_set::avx2:
            return scan_keyword_starts_avx2;
        case instruction_set::sse2:
            break;
    }
    return scan_keyword_starts_sse2;
}

// The scans by the names that QUAZZLE_SCAN takes, the widest first.
struct named_scan {
    instruction_set set;
    const char* name;
};
constexpr named_scan SCAN_NAMES[] = {
    {instruction_set::avx512vbmi, "avx512vbmi"},
    {instruction_set::avx512, "avx512"},
    {instruction_set::avx2, "avx2"},
    {instruction_set::sse2, "sse2"},
};

// Once at start-up: the scan that QUAZZLE_SCAN names, where this processor runs it, so that
// the scans can be compared outside the tests; otherwise the widest available, and a line on
// standard error says why the one named is not used.
keyword_start_scan chosen_at_start_up() {
    for (const named_scan& scan : SCAN_NAMES) {
        if (instruction_set_available(scan.set)) {
            set_in_use = scan.set;
            break;
        }
    }
    const char* const named = std::getenv("QUAZZLE_SCAN");
    if (!named || !*named) return scan_of(set_in_use);
    for (const named_scan& scan : SCAN_NAMES) {
        if (std::strcmp(named, scan.name) != 0) continue;
        if (instruction_set_available(scan.set)) {
            set_in_use = scan.set;
        } else {
            std::fprintf(stderr,
                         "%s: QUAZZLE_SCAN=%s: not on this processor; the %s scan is used\n",
                         program_invocation_short_name, named, instruction_set_name(set_in_use));
        }
        return scan_of(set_in_use);
    }
    std::fprintf(stderr,
                 "%s: QUAZZLE_SCAN=%s: no such scan (avx512vbmi, avx512, avx2, sse2); the %s "
                 "scan is used\n",
                 program_invocation_short_name, named, instruction_set_name(set_in_use));
    return scan_of(set_in_use);
}

}  // namespace

keyword_start_scan scan_keyword_starts = chosen_at_start_up();

const char* instruction_set_name(instruction_set set) {
    for (const named_scan& scan : SCAN_NAMES) {
        if (scan.set == set) return scan.name;
    }
    return "?";
}

bool use_instruction_set(instruction_set set) {
    if (!instruction_set_available(set)) return false;
    set_in_use = set;
    scan_keyword_starts = scan_of(set);
    return true;
}

instruction_set instruction_set_in_use() {
    return set_in_use;
}
