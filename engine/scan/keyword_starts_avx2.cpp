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
    __m256i byte_low[2][KEYWORD_BYTES_TESTED], byte_high[2][KEYWORD_BYTES_TESTED];
};

// The masks of 32 bytes, in the low 32 bits of each, with SETS sets of byte tables. The
// byte tables have the entries of both the byte and the byte with bit 5 set, so that the
// nibbles of the bytes as they are serve every lookup.
template <int SETS>
[[gnu::always_inline]] inline block_masks classify_32(const char* p, const scan_tables& tables) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const auto load = [&](std::size_t i) {
        return nibbles_of(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)));
    };
    static_assert(KEYWORD_BYTES_TESTED == 4);
    const nibbles at[4] = {load(0), load(1), load(2), load(3)};
    const __m256i classes = nibble_classes(at[0], tables.low, tables.high);
    const __m256i delimiter_classes =
        _mm256_and_si256(classes, _mm256_set1_epi8(static_cast<char>(CLASS_DELIMITERS)));
    // Each byte and the ones after it, against the typed words' first bytes.
    __m256i byte_classes = _mm256_setzero_si256();
    for (int set = 0; set < SETS; ++set) {
        const auto entries = [&](std::size_t i) {
            return nibble_classes(at[i], tables.byte_low[set][i], tables.byte_high[set][i]);
        };
        byte_classes = _mm256_or_si256(byte_classes,
                                       _mm256_and_si256(_mm256_and_si256(entries(0), entries(1)),
                                                        _mm256_and_si256(entries(2), entries(3))));
    }
    const auto mask = [](__m256i hits) {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(hits)));
    };
    const auto nonzero = [&](__m256i bytes_of) {
        return ~mask(_mm256_cmpeq_epi8(bytes_of, _mm256_setzero_si256())) & 0xFFFFFFFFu;
    };
    return {mask(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\n'))),
            mask(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('|'))), nonzero(delimiter_classes),
            nonzero(byte_classes)};
}

template <int SETS>
[[gnu::always_inline]] inline block_masks classify(const char* p, const scan_tables& tables) {
    const block_masks first = classify_32<SETS>(p, tables);
    const block_masks second = classify_32<SETS>(p + 32, tables);
    return block_masks{first.line_ends | second.line_ends << 32, first.bars | second.bars << 32,
                       first.delimiters | second.delimiters << 32,
                       first.may_start | second.may_start << 32};
}

}  // namespace

void scan_keyword_starts_avx2(const char* text, std::size_t begin, std::size_t end,
                              const keyword_fingerprint& fingerprint,
                              const keyword_start_sink& sink) {
    scan_tables tables{nibble_table(LOW_NIBBLE_CLASSES), nibble_table(HIGH_NIBBLE_CLASSES), {}, {}};
    for (int set = 0; set < 2; ++set) {
        for (std::size_t i = 0; i < KEYWORD_BYTES_TESTED; ++i) {
            tables.byte_low[set][i] = nibble_table(fingerprint.byte_tables[set].low[i]);
            tables.byte_high[set][i] = nibble_table(fingerprint.byte_tables[set].high[i]);
        }
    }
    scan_blocks_with_table_sets(
        text, begin, end, fingerprint, sink,
        [&]<int SETS>(const char* p, std::integral_constant<int, SETS>)
            __attribute__((always_inline)) { return classify<SETS>(p, tables); });
}
