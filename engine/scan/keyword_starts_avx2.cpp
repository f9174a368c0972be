// The keyword scan with AVX2: 32 bytes at once, byte classes looked up by nibble.
#include <immintrin.h>

#include "keyword_starts_kernel.h"

namespace {

[[gnu::always_inline]] inline __m256i nibble_table(const unsigned char (&table)[16]) {
    const __m128i half = _mm_loadu_si128(reinterpret_cast<const __m128i*>(table));
    return _mm256_broadcastsi128_si256(half);
}

// The low and high nibbles of 32 bytes, each in a byte of its own.
struct nibbles {
    __m256i low, high;
};
[[gnu::always_inline]] inline nibbles nibbles_of(__m256i bytes) {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    return {_mm256_and_si256(bytes, nibble), _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble)};
}

// The entries of the bytes with `of` nibbles in the tables of low and high nibbles.
[[gnu::always_inline]] inline __m256i nibble_classes(const nibbles& of, __m256i low_table,
                                                     __m256i high_table) {
    return _mm256_and_si256(_mm256_shuffle_epi8(low_table, of.low),
                            _mm256_shuffle_epi8(high_table, of.high));
}

// The lookup tables of one scan: the byte classes, and the typed words' first bytes.
struct scan_tables {
    __m256i low, high;
    __m256i pair_low[2][KEYWORD_BYTES_TESTED], pair_high[2][KEYWORD_BYTES_TESTED];
};

// The group bits of the bytes at p that may start a typed word, for one set of pair tables:
// the first byte looked up by both nibbles, the three after it by their low nibbles alone.
// With three tables fewer a set, the tables of one set and the class tables nearly fit the
// 16 vector registers (with both nibbles of every byte, the loop reloaded about twenty of
// them from the stack for each block, now four), for a filter that lets a few more words
// through to the fingerprint. On one processor, side by side (medians of 21 pairs), the
// 10-word line of the benchmarks took 0.84x the time and the 50-word line 0.95x, and the
// scan ran 30% fewer instructions.
[[gnu::always_inline]] inline __m256i pair_classes_of(const char* p, const nibbles& first,
                                                      const scan_tables& tables, int set) {
    const auto low_nibble_entries = [&](std::size_t i) __attribute__((always_inline)) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        return _mm256_shuffle_epi8(tables.pair_low[set][i],
                                   _mm256_and_si256(bytes, _mm256_set1_epi8(0x0F)));
    };
    static_assert(KEYWORD_BYTES_TESTED == 4);
    const __m256i entries =
        nibble_classes(first, tables.pair_low[set][0], tables.pair_high[set][0]);
    return _mm256_and_si256(_mm256_and_si256(entries, low_nibble_entries(1)),
                            _mm256_and_si256(low_nibble_entries(2), low_nibble_entries(3)));
}

// The masks of 32 bytes, in the low 32 bits of each, with SETS sets of pair tables. The
// pair tables have the entries of both the byte and the byte with bit 5 set, so that the
// nibbles of the bytes as they are serve every lookup. The class bits are taken to bit 7
// of their bytes (keyword_starts_kernel.h), where the byte mask reads them.
template <int SETS>
[[gnu::always_inline]] inline block_masks classify_32(const char* p, const scan_tables& tables) {
    const nibbles first = nibbles_of(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
    const __m256i classes = nibble_classes(first, tables.low, tables.high);
    __m256i pair_classes = pair_classes_of(p, first, tables, 0);
    if constexpr (SETS == 2)
        pair_classes = _mm256_or_si256(pair_classes, pair_classes_of(p, first, tables, 1));
    const auto mask = [](__m256i bit_7) {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(bit_7)));
    };
    static_assert(CLASS_LINE_END == 16 && CLASS_BAR == 1 && CLASS_DELIMITERS == 0xF0);
    // A saturating add of 0x7F sets bit 7 exactly where some group's bit is set.
    const __m256i some_pair = _mm256_adds_epu8(pair_classes, _mm256_set1_epi8(0x7F));
    const std::uint64_t stops =
        mask(_mm256_or_si256(_mm256_slli_epi16(classes, 3), _mm256_slli_epi16(classes, 7)));
    return {stops, mask(_mm256_adds_epu8(classes, _mm256_set1_epi8(0x70))), mask(some_pair)};
}

template <int SETS>
[[gnu::always_inline]] inline block_masks classify(const char* p, const scan_tables& tables) {
    const block_masks first = classify_32<SETS>(p, tables);
    const block_masks second = classify_32<SETS>(p + 32, tables);
    return block_masks{first.stops | second.stops << 32, first.delimiters | second.delimiters << 32,
                       first.may_start | second.may_start << 32};
}

}  // namespace

void scan_keyword_starts_avx2(const char* text, std::size_t begin, std::size_t end,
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
