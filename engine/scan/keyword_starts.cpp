#include "keyword_starts.h"

#include <errno.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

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

namespace {

// The processor features that a scan may need, one bit each.
enum feature : unsigned {
    AVX2 = 1,
    AVX512BW = 2,
    AVX512VBMI = 4,
    BMI = 8,  // the bit instructions that came with AVX2, which those files are built for
    BMI2 = 16,
};

// The features of this processor (and its operating system), asked once.
unsigned features_of_this_processor() {
    unsigned features = 0;
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) features |= AVX2;
    if (__builtin_cpu_supports("avx512bw")) features |= AVX512BW;
    if (__builtin_cpu_supports("avx512vbmi")) features |= AVX512VBMI;
    if (__builtin_cpu_supports("bmi")) features |= BMI;
    if (__builtin_cpu_supports("bmi2")) features |= BMI2;
#endif
    return features;
}

// One entry per scan this program has, the widest first. SSE2 comes with every x86-64
// processor, and the 128-bit vectors of NEON with every 64-bit ARM one. Each engages where
// the processor has its features and no wider entry runs, or where QUAZZLE_SCAN names it;
// each gives the reports of every other, which the equivalence test, the fuzzer and
// `DatafileParts.FingerprintsLetThroughEveryKeywordThatEqualsATypedWord` check on every
// entry the processor runs. What each buys over the entry below it, in GB/s of the keyword
// scan benchmark on the benchmarks' line (medians of 9 runs on one processor of an AVX-512VBMI
// machine; one read in cache / fresh reads copied / fresh reads in place):
struct keyword_scan_path {
    instruction_set set;
    const char* name;
    unsigned required_features;
    keyword_start_scan scan;
};
constexpr keyword_scan_path SCAN_PATHS[] = {
#if defined(__x86_64__)
    // 1.20x / 1.15x / 1.29x (19.8 / 7.6 / 15.0 GB/s): 128-entry byte tables, no nibbles.
    {instruction_set::avx512vbmi, "avx512vbmi", AVX512BW | AVX512VBMI | BMI | BMI2,
     scan_keyword_starts_avx512vbmi},
    // 1.32x / 1.06x / 1.14x (16.6 / 6.7 / 11.6 GB/s): 64 bytes a lookup, masks in registers.
    {instruction_set::avx512, "avx512", AVX512BW | BMI | BMI2, scan_keyword_starts_avx512},
    // 3.95x / 2.93x / 4.05x (12.7 / 6.4 / 10.2 GB/s): the pair filter, 32 bytes a lookup.
    {instruction_set::avx2, "avx2", AVX2 | BMI | BMI2, scan_keyword_starts_avx2},
    // 3.2 / 2.1 / 2.6 GB/s, every keyword start left to the fingerprint.
    {instruction_set::sse2, "sse2", 0, scan_keyword_starts_sse2},
#endif
#if defined(__aarch64__)
    {instruction_set::neon, "neon", 0, scan_keyword_starts_neon},
#endif
    {instruction_set::portable, "portable", 0, scan_keyword_starts_portable},
};

const keyword_scan_path* path_of(instruction_set set) {
    for (const keyword_scan_path& path : SCAN_PATHS) {
        if (path.set == set) return &path;
    }
    return nullptr;
}

bool runs_here(const keyword_scan_path& path) {
    static const unsigned features = features_of_this_processor();
    return (path.required_features & ~features) == 0;
}

// The widest available (the last entry runs anywhere).
const keyword_scan_path* widest_path() {
    for (const keyword_scan_path& path : SCAN_PATHS) {
        if (runs_here(path)) return &path;
    }
    return &SCAN_PATHS[std::size(SCAN_PATHS) - 1];
}

// Once at start-up: the scan that QUAZZLE_SCAN names, where this processor runs it, so that
// the scans can be compared outside the tests; otherwise the widest available, and a line on
// standard error says why the one named is not used.
const keyword_scan_path* path_in_use = [] {
    const keyword_scan_path* const widest = widest_path();
    const char* const named = std::getenv("QUAZZLE_SCAN");
    if (!named || !*named) return widest;
    for (const keyword_scan_path& path : SCAN_PATHS) {
        if (std::strcmp(named, path.name) != 0) continue;
        if (runs_here(path)) return &path;
        std::fprintf(stderr, "%s: QUAZZLE_SCAN=%s: not on this processor; the %s scan is used\n",
                     program_invocation_short_name, named, widest->name);
        return widest;
    }
    std::string names;
    for (const keyword_scan_path& path : SCAN_PATHS)
        names += std::string(names.empty() ? "" : ", ") + path.name;
    std::fprintf(stderr, "%s: QUAZZLE_SCAN=%s: no such scan (%s); the %s scan is used\n",
                 program_invocation_short_name, named, names.c_str(), widest->name);
    return widest;
}();

}  // namespace

keyword_start_scan scan_keyword_starts = path_in_use->scan;

bool instruction_set_available(instruction_set set) {
    const keyword_scan_path* path = path_of(set);
    return path && runs_here(*path);
}

const char* instruction_set_name(instruction_set set) {
    const keyword_scan_path* path = path_of(set);
    return path ? path->name : "?";
}

bool use_instruction_set(instruction_set set) {
    if (!instruction_set_available(set)) return false;
    path_in_use = path_of(set);
    scan_keyword_starts = path_in_use->scan;
    return true;
}

instruction_set instruction_set_in_use() {
    return path_in_use->set;
}
