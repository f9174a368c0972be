// The keyword scan with AVX-512VBMI: a whole block of 64 bytes at once, each byte looked up
// in tables of 128 entries by one two-table permutation, with no nibbles to split.
#include <immintrin.h>

#include "keyword_starts_kernel.h"

namespace {

// A table of 128 entries, in the two registers that the permutation looks up by bits 0-6.
struct byte_table {
    __m512i low, high;
};
[[gnu::always_inline]] inline byte_table byte_table_of(const unsigned char (&table)[128]) {
    return {_mm512_loadu_si512(table), _mm512_loadu_si512(table + 64)};
}
[[gnu::always_inline]] inline __m512i look_up(const byte_table& table, __m512i bytes) {
    return _mm512_permutex2var_epi8(table.low, bytes, table.high);
}

// The byte classes of bytes 0 to 127 (the others are in none).
constexpr unsigned char BYTE_LINE_END = 1;
constexpr unsigned char BYTE_BAR = 2;
constexpr unsigned char BYTE_DELIMITER = 4;
struct byte_classes {
    unsigned char of[128] = {};
};
constexpr byte_classes BYTE_CLASSES = [] {
    byte_classes classes;
    for (unsigned c = 0; c < 128; ++c) {
        classes.of[c] = static_cast<unsigned char>(
            (c == '\n' ? BYTE_LINE_END : 0) | (c == '|' ? BYTE_BAR : 0) |
            (is_delimiter_byte(static_cast<unsigned char>(c)) ? BYTE_DELIMITER : 0));
    }
    return classes;
}();

// The lookup tables of one scan: the byte classes, and the typed words' first three bytes.
struct scan_tables {
    byte_table classes;
    byte_table firsts[2], seconds[2], thirds[2];
};

// The masks of the 64 bytes at p, with SETS sets of pair tables. Bytes from 128 on share
// the entries of bytes 0 to 127: the pair tables hold both, and the classes leave them out.
template <int SETS>
[[gnu::always_inline]] inline block_masks classify(const char* p, const scan_tables& tables) {
    const __m512i bytes = _mm512_loadu_si512(p);
    const __m512i seconds = _mm512_loadu_si512(p + 1);
    const __m512i thirds = _mm512_loadu_si512(p + 2);
    const __mmask64 ascii = ~_mm512_movepi8_mask(bytes);
    const __m512i classes = look_up(tables.classes, bytes);
    const auto has = [&](unsigned char bits) {
        return static_cast<std::uint64_t>(
            _mm512_mask_test_epi8_mask(ascii, classes, _mm512_set1_epi8(static_cast<char>(bits))));
    };
    // Each byte and the two after it, against the typed words' first three bytes.
    __m512i pair_classes = _mm512_setzero_si512();
    for (int set = 0; set < SETS; ++set) {
        const __m512i both = _mm512_and_si512(look_up(tables.firsts[set], bytes),
                                              look_up(tables.seconds[set], seconds));
        pair_classes = _mm512_ternarylogic_epi32(pair_classes, both,
                                                 look_up(tables.thirds[set], thirds), 0xF8);
    }
    const auto pairs =
        static_cast<std::uint64_t>(_mm512_test_epi8_mask(pair_classes, pair_classes));
    return block_masks{has(BYTE_LINE_END), has(BYTE_BAR), has(BYTE_DELIMITER), pairs};
}

}  // namespace

void scan_keyword_starts_avx512vbmi(const char* text, std::size_t begin, std::size_t end,
                                    const keyword_fingerprint& fingerprint,
                                    const keyword_start_sink& sink) {
    const keyword_pair_tables& one = fingerprint.pairs[0];
    const keyword_pair_tables& two = fingerprint.pairs[1];
    const scan_tables tables{byte_table_of(BYTE_CLASSES.of),
                             {byte_table_of(one.first_bytes), byte_table_of(two.first_bytes)},
                             {byte_table_of(one.second_bytes), byte_table_of(two.second_bytes)},
                             {byte_table_of(one.third_bytes), byte_table_of(two.third_bytes)}};
    scan_blocks_with_pair_sets(text, begin, end, fingerprint, sink,
                               [&]<int SETS>(const char* p, std::integral_constant<int, SETS>) {
                                   return classify<SETS>(p, tables);
                               });
}
