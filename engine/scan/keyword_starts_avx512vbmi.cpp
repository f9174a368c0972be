// The keyword scan with AVX-512VBMI: a whole block of 64 bytes at once, each byte looked up
// in tables of 128 entries by one two-table permutation, with no nibbles to split.
#include <immintrin.h>

#include "keyword_starts_kernel.h"

namespace {

// A table of 128 entries, in the two registers that the permutation looks up by bits 0-6.
struct byte_table {
    __m512i low, high;
};
[[gnu::always_inline]] inline byte_table byte_table_of(const unsigned char* table) {
    return {_mm512_loadu_si512(table), _mm512_loadu_si512(table + 64)};
}
[[gnu::always_inline]] inline __m512i look_up(const byte_table& table, __m512i bytes) {
    return _mm512_permutex2var_epi8(table.low, bytes, table.high);
}

// The tables of one set of pair tables: the group bits of a keyword start's first bytes.
struct pair_set {
    byte_table at[4];
};
[[gnu::always_inline]] inline pair_set pair_set_of(const keyword_byte_tables& tables) {
    static_assert(KEYWORD_BYTES_TESTED == 4);
    return {{byte_table_of(tables.bytes[0]), byte_table_of(tables.bytes[1]),
             byte_table_of(tables.bytes[2]), byte_table_of(tables.bytes[3])}};
}

// The group bits of the first three bytes of each start (`at`: the bytes from p, p + 1 ...),
// and those of the fourth, to be put together.
struct pair_entries {
    __m512i first_three, fourth;
};
[[gnu::always_inline]] inline pair_entries entries_of(const pair_set& set, const __m512i (&at)[4]) {
    return {_mm512_ternarylogic_epi32(look_up(set.at[0], at[0]), look_up(set.at[1], at[1]),
                                      look_up(set.at[2], at[2]), 0x80),  // a & b & c
            look_up(set.at[3], at[3])};
}

// The masks of the 64 bytes at p, with SETS sets of pair tables. Bytes from 128 on share
// the entries of bytes 0 to 127: the pair tables hold both, and the classes leave them out.
template <int SETS>
[[gnu::always_inline]] inline block_masks classify(const char* p, const byte_table& class_table,
                                                   const pair_set (&sets)[2]) {
    const __m512i at[4] = {_mm512_loadu_si512(p), _mm512_loadu_si512(p + 1),
                           _mm512_loadu_si512(p + 2), _mm512_loadu_si512(p + 3)};
    const __mmask64 ascii = _mm512_testn_epi8_mask(at[0], _mm512_set1_epi8(-128));
    const __m512i classes = look_up(class_table, at[0]);
    const auto has = [&](unsigned char bits) {
        return static_cast<std::uint64_t>(
            _mm512_mask_test_epi8_mask(ascii, classes, _mm512_set1_epi8(static_cast<char>(bits))));
    };
    // Each byte and the ones after it, against the typed words' first bytes.
    const pair_entries one = entries_of(sets[0], at);
    __mmask64 pairs;
    if constexpr (SETS == 1) {
        pairs = _mm512_test_epi8_mask(one.first_three, one.fourth);
    } else {
        const pair_entries two = entries_of(sets[1], at);
        const __m512i both = _mm512_ternarylogic_epi32(
            two.first_three, two.fourth, _mm512_and_si512(one.first_three, one.fourth),
            0xEA);  // a & b | c
        pairs = _mm512_test_epi8_mask(both, both);
    }
    return block_masks{has(BYTE_STOP), has(BYTE_DELIMITER), pairs};
}

// With one set of at most six groups, the byte classes take the two free bits of the first
// byte's pair table, so that one lookup gives both: a permutation fewer per block.
constexpr unsigned MERGED_GROUPS = 6;
constexpr unsigned char MERGED_STOP = 64;
constexpr unsigned char MERGED_DELIMITER = 128;
static_assert(BYTE_STOP << 5 == MERGED_STOP && BYTE_DELIMITER << 5 == MERGED_DELIMITER);

struct merged_tables {
    byte_table first;  // the first byte's group bits and its classes
    byte_table after[3];
};
[[gnu::always_inline]] inline merged_tables merged_tables_of(const keyword_byte_tables& tables) {
    unsigned char first[128];
    for (unsigned c = 0; c < 128; ++c) {
        const unsigned classes = BYTE_CLASSES.of[c] & (BYTE_STOP | BYTE_DELIMITER);
        const unsigned groups = tables.bytes[0][c] & ((1u << MERGED_GROUPS) - 1);
        first[c] = static_cast<unsigned char>(groups | classes << 5);
    }
    return {byte_table_of(first),
            {byte_table_of(tables.bytes[1]), byte_table_of(tables.bytes[2]),
             byte_table_of(tables.bytes[3])}};
}

// The masks of the 64 bytes at p with the merged tables. The pair tables after the first
// byte have no class bits, so the test of the four bytes' entries sees the group bits alone.
[[gnu::always_inline]] inline block_masks classify_merged(const char* p,
                                                          const merged_tables& tables) {
    const __m512i first_byte = _mm512_loadu_si512(p);
    const __mmask64 ascii = _mm512_testn_epi8_mask(first_byte, _mm512_set1_epi8(-128));
    const __m512i first = look_up(tables.first, first_byte);
    const auto has = [&](unsigned char bits) {
        return static_cast<std::uint64_t>(
            _mm512_mask_test_epi8_mask(ascii, first, _mm512_set1_epi8(static_cast<char>(bits))));
    };
    const auto after = [&](int i) {
        return look_up(tables.after[i - 1], _mm512_loadu_si512(p + i));
    };
    const __m512i first_three =
        _mm512_ternarylogic_epi32(first, after(1), after(2), 0x80);  // a & b & c
    const std::uint64_t pairs = _mm512_test_epi8_mask(first_three, after(3));
    return block_masks{has(MERGED_STOP), has(MERGED_DELIMITER), pairs};
}

}  // namespace

void scan_keyword_starts_avx512vbmi(const char* text, std::size_t begin, std::size_t end,
                                    const keyword_fingerprint& fingerprint,
                                    const keyword_start_sink& sink) {
    if (fingerprint.table_sets == 1 && fingerprint.groups <= MERGED_GROUPS) {
        const merged_tables tables = merged_tables_of(fingerprint.byte_tables[0]);
        scan_blocks(
            text, begin, end, fingerprint, sink, [&](const char* p) __attribute__((always_inline)) {
                return classify_merged(p, tables);
            });
        return;
    }
    const byte_table class_table = byte_table_of(BYTE_CLASSES.of);
    const pair_set sets[2] = {pair_set_of(fingerprint.byte_tables[0]),
                              pair_set_of(fingerprint.byte_tables[1])};
    scan_blocks_with_table_sets(
        text, begin, end, fingerprint, sink,
        [&]<int SETS>(const char* p, std::integral_constant<int, SETS>)
            __attribute__((always_inline)) { return classify<SETS>(p, class_table, sets); });
}
