// The keyword scan with NEON, which every 64-bit ARM processor has: 16 bytes at once, byte
// classes looked up by nibble. Its 32 vector registers hold every table of the scan.
#include <arm_neon.h>

#include "keyword_starts_kernel.h"

namespace {

[[gnu::always_inline]] inline uint8x16_t nibble_table(const unsigned char (&table)[16]) {
    return vld1q_u8(table);
}

// The low and high nibbles of 16 bytes, each in a byte of its own.
struct nibbles {
    uint8x16_t low, high;
};
[[gnu::always_inline]] inline nibbles nibbles_of(uint8x16_t bytes) {
    return {vandq_u8(bytes, vdupq_n_u8(0x0F)), vshrq_n_u8(bytes, 4)};
}

// The entries of the bytes with `of` nibbles in the tables of low and high nibbles.
[[gnu::always_inline]] inline uint8x16_t nibble_classes(const nibbles& of, uint8x16_t low_table,
                                                        uint8x16_t high_table) {
    return vandq_u8(vqtbl1q_u8(low_table, of.low), vqtbl1q_u8(high_table, of.high));
}

// The lookup tables of one scan: the byte classes, and the typed words' first bytes.
struct scan_tables {
    uint8x16_t low, high;
    uint8x16_t pair_low[2][KEYWORD_BYTES_TESTED], pair_high[2][KEYWORD_BYTES_TESTED];
};

// Bytes of all ones or zeros for 16 bytes, one vector for each of a block's four sixteenths.
struct block_hits {
    uint8x16_t stops[4], delimiters[4], pairs[4];
};

// Bit i of the result is bit 7 of byte i of the block (bytes of all ones or zeros): each
// byte keeps the bit of its place in eight, and pairwise sums put eight bytes in one.
[[gnu::always_inline]] inline std::uint64_t mask_of(const uint8x16_t (&hits)[4]) {
    const uint8x16_t place = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t first = vpaddq_u8(vandq_u8(hits[0], place), vandq_u8(hits[1], place));
    const uint8x16_t second = vpaddq_u8(vandq_u8(hits[2], place), vandq_u8(hits[3], place));
    const uint8x16_t both = vpaddq_u8(first, second);
    return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(both, both)), 0);
}

// The hits of the 16 bytes at p in their sixteenth `at`, with SETS sets of pair tables. The
// pair tables have the entries of both the byte and the byte with bit 5 set, so that the
// nibbles of the bytes as they are serve every lookup.
template <int SETS>
[[gnu::always_inline]] inline void classify_16(const char* p, const scan_tables& tables,
                                               block_hits& hits, int sixteenth) {
    const auto load = [&](std::size_t i) {
        return vld1q_u8(reinterpret_cast<const std::uint8_t*>(p + i));
    };
    const uint8x16_t bytes = load(0);
    static_assert(KEYWORD_BYTES_TESTED == 4);
    const nibbles at[4] = {nibbles_of(bytes), nibbles_of(load(1)), nibbles_of(load(2)),
                           nibbles_of(load(3))};
    const uint8x16_t classes = nibble_classes(at[0], tables.low, tables.high);
    // Each byte and the ones after it, against the typed words' first bytes.
    uint8x16_t pair_classes = vdupq_n_u8(0);
    for (int set = 0; set < SETS; ++set) {
        const auto entries = [&](std::size_t i) {
            return nibble_classes(at[i], tables.pair_low[set][i], tables.pair_high[set][i]);
        };
        pair_classes = vorrq_u8(pair_classes, vandq_u8(vandq_u8(entries(0), entries(1)),
                                                       vandq_u8(entries(2), entries(3))));
    }
    hits.stops[sixteenth] =
        vorrq_u8(vceqq_u8(bytes, vdupq_n_u8('\n')), vceqq_u8(bytes, vdupq_n_u8('|')));
    hits.delimiters[sixteenth] = vtstq_u8(classes, vdupq_n_u8(CLASS_DELIMITERS));
    hits.pairs[sixteenth] = vtstq_u8(pair_classes, pair_classes);
}

template <int SETS>
[[gnu::always_inline]] inline block_masks classify(const char* p, const scan_tables& tables) {
    block_hits hits;
    for (int sixteenth = 0; sixteenth < 4; ++sixteenth)
        classify_16<SETS>(p + 16 * sixteenth, tables, hits, sixteenth);
    return {mask_of(hits.stops), mask_of(hits.delimiters), mask_of(hits.pairs)};
}

}  // namespace

void scan_keyword_starts_neon(const char* text, std::size_t begin, std::size_t end,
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
