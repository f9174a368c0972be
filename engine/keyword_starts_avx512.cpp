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

// The classes of the 64 bytes in `bytes` from the tables of their two nibbles.
[[gnu::always_inline]] inline __m512i nibble_classes(__m512i bytes, __m512i low_table,
                                                     __m512i high_table) {
    const __m512i nibble = _mm512_set1_epi8(0x0F);
    const __m512i low = _mm512_and_si512(bytes, nibble);
    const __m512i high = _mm512_and_si512(_mm512_srli_epi16(bytes, 4), nibble);
    return _mm512_and_si512(_mm512_shuffle_epi8(low_table, low),
                            _mm512_shuffle_epi8(high_table, high));
}

}  // namespace

void scan_keyword_starts_avx512(const char* text, std::size_t begin, std::size_t end,
                                const keyword_fingerprint& fingerprint,
                                const keyword_start_sink& sink) {
    const __m512i low_table = nibble_table(LOW_NIBBLE_CLASSES);
    const __m512i high_table = nibble_table(HIGH_NIBBLE_CLASSES);
    const keyword_pair_tables& one = fingerprint.pairs[0];
    const keyword_pair_tables& two = fingerprint.pairs[1];
    const __m512i first_low[2] = {nibble_table(one.first_low), nibble_table(two.first_low)};
    const __m512i first_high[2] = {nibble_table(one.first_high), nibble_table(two.first_high)};
    const __m512i second_low[2] = {nibble_table(one.second_low), nibble_table(two.second_low)};
    const __m512i second_high[2] = {nibble_table(one.second_high), nibble_table(two.second_high)};
    const auto classify = [&](const char* p) {
        const __m512i bytes = _mm512_loadu_si512(p);
        const __m512i classes = nibble_classes(bytes, low_table, high_table);
        const auto has = [&](unsigned char bits) {
            return static_cast<std::uint64_t>(
                _mm512_test_epi8_mask(classes, _mm512_set1_epi8(static_cast<char>(bits))));
        };
        // Each byte and the one after it, against the typed words' first two bytes.
        const __m512i bit5 = _mm512_set1_epi8(0x20);
        const __m512i first = _mm512_or_si512(bytes, bit5);
        const __m512i second = _mm512_or_si512(_mm512_loadu_si512(p + 1), bit5);
        const auto pairs_of = [&](int set) {
            return static_cast<std::uint64_t>(
                _mm512_test_epi8_mask(nibble_classes(first, first_low[set], first_high[set]),
                                      nibble_classes(second, second_low[set], second_high[set])));
        };
        const std::uint64_t pairs = pairs_of(0) | pairs_of(1);
        return block_masks{has(CLASS_LINE_END), has(CLASS_BAR), has(CLASS_DELIMITERS), pairs};
    };
    scan_blocks(text, begin, end, fingerprint, sink, classify);
}
