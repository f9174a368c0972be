// The keyword scan with AVX-512BW: a whole block of 64 bytes at once, byte classes looked
// up by nibble, the masks straight from mask registers.
#include <immintrin.h>

#include "keyword_starts_kernel.h"

namespace {

// The table in each of the four lanes of 16 bytes, where the byte shuffle looks it up.
[[gnu::always_inline]] inline __m512i nibble_table(const unsigned char (&table)[16]) {
    unsigned char lanes[64];
    for (int i = 0; i < 64; ++i)
        lanes[i] = table[i & 15];
    return _mm512_loadu_si512(lanes);
}

// The low and high nibbles of 64 bytes, each in a byte of its own.
struct nibbles {
    __m512i low, high;
};
[[gnu::always_inline]] inline nibbles nibbles_of(__m512i bytes) {
    const __m512i nibble = _mm512_set1_epi8(0x0F);
    return {_mm512_and_si512(bytes, nibble), _mm512_and_si512(_mm512_srli_epi16(bytes, 4), nibble)};
}

// The entries of the bytes with `of` nibbles in the tables of low and high nibbles.
[[gnu::always_inline]] inline __m512i nibble_classes(const nibbles& of, __m512i low_table,
                                                     __m512i high_table) {
    return _mm512_and_si512(_mm512_shuffle_epi8(low_table, of.low),
                            _mm512_shuffle_epi8(high_table, of.high));
}

// The lookup tables of one scan: the byte classes, and the typed words' first bytes.
struct scan_tables {
    __m512i low, high;
    __m512i pair_low[2][KEYWORD_BYTES_TESTED], pair_high[2][KEYWORD_BYTES_TESTED];
};

// The masks of the 64 bytes at p, with SETS sets of pair tables. The pair tables have the
// entries of both the byte and the byte with bit 5 set, so that the nibbles of the bytes
// as they are serve every lookup. As with AVX2, the bytes after a keyword start's first
// are looked up by their low nibble alone, for a third fewer vector instructions: the scan
// took 0.74x the time in its benchmark, the 10-word line on one processor 0.90-0.93x (side
// by side, medians of 31 pairs).
template <int SETS>
[[gnu::always_inline]] inline block_masks classify(const char* p, const scan_tables& tables) {
    static_assert(KEYWORD_BYTES_TESTED == 4);
    const nibbles first = nibbles_of(_mm512_loadu_si512(p));
    const __m512i nibble = _mm512_set1_epi8(0x0F);
    const __m512i low_at[4] = {first.low, _mm512_and_si512(_mm512_loadu_si512(p + 1), nibble),
                               _mm512_and_si512(_mm512_loadu_si512(p + 2), nibble),
                               _mm512_and_si512(_mm512_loadu_si512(p + 3), nibble)};
    const __m512i classes = nibble_classes(first, tables.low, tables.high);
    const auto has = [&](unsigned char bits) {
        return static_cast<std::uint64_t>(
            _mm512_test_epi8_mask(classes, _mm512_set1_epi8(static_cast<char>(bits))));
    };
    // Each byte and the ones after it, against the typed words' first bytes.
    std::uint64_t pairs = 0;
    for (int set = 0; set < SETS; ++set) {
        const auto low_entries = [&](std::size_t i) {
            return _mm512_shuffle_epi8(tables.pair_low[set][i], low_at[i]);
        };
        const __m512i first_three =
            _mm512_ternarylogic_epi32(_mm512_shuffle_epi8(tables.pair_high[set][0], first.high),
                                      low_entries(0), low_entries(1), 0x80);  // a & b & c
        pairs |=
            _mm512_test_epi8_mask(first_three, _mm512_and_si512(low_entries(2), low_entries(3)));
    }
    return block_masks{has(CLASS_LINE_END | CLASS_BAR), has(CLASS_DELIMITERS), pairs};
}

}  // namespace

void scan_keyword_starts_avx512(const char* text, std::size_t begin, std::size_t end,
                                const keyword_fingerprint& fingerprint,
                                const keyword_start_sink& sink) {
    scan_tables tables;
    fill_nibble_scan_tables(tables, fingerprint,
                            [](const auto& table) { return nibble_table(table); });
    scan_blocks_with_table_sets(
        text, begin, end, fingerprint, sink,
        [&]<int SETS>(const char* p, std::integral_constant<int, SETS>)
            __attribute__((always_inline)) { return classify<SETS>(p, tables); });
}
