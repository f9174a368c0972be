// The scan of keyword_starts.h, written once and compiled into one translation unit per
// instruction set, each with its own compiler flags. Everything here has internal linkage
// and uses nothing but builtins (the SSE2 file, built like every other, also shares
// byte_bits.h), so no function compiled for one instruction set can stand in for another's
// at link time (the linker keeps one copy of an inline function with external linkage,
// whichever it meets first). Only the block classifier differs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "keyword_starts.h"

namespace {

// Bit i stands for byte i of a block of 64. The line ends are the stops that are delimiters
// ("|" is not one): taken from those two, they are one mask fewer to gather and to carry
// from block to block.
struct block_masks {
    std::uint64_t stops;       // "|" and the line ends, where an answer may end
    std::uint64_t delimiters;  // the word splitter's, the line end included
    std::uint64_t may_start;   // where a typed word's first bytes may start (all bits: untested)
};

// The byte classes that the vector classifiers look up by nibble: a byte is in a class
// when the entries of both its nibbles have the class's bit. Each delimiter's high nibble
// has a bit of its own; the line end is the only delimiter with high nibble 0. The
// delimiters have the high four bits, so that a saturating add of 0x70 sets bit 7 exactly
// for them, and the line end and "|" the bits that a shift takes to bit 7 of their byte.
constexpr unsigned char CLASS_LINE_END = 16;
constexpr unsigned char CLASS_DELIMITERS = 16 | 32 | 64 | 128;
constexpr unsigned char CLASS_BAR = 1;
// By low nibble: "\n" (0A) and ":" (3A); " " (20) and "`" (60); "!" (21); "'" (27);
// ";" (3B); "," (2C) and "|" (7C); "-" (2D); "?" (3F).
constexpr unsigned char LOW_NIBBLE_CLASSES[16] = {32 | 128, 32, 0,       0,  0,      0,  0, 32,
                                                  0,        0,  16 | 64, 64, 32 | 1, 32, 0, 64};
// By high nibble: 0 for "\n", 2, 3 and 6 for the others, 7 for "|".
constexpr unsigned char HIGH_NIBBLE_CLASSES[16] = {16, 0, 32, 64, 0, 0, 128, 1,
                                                   0,  0, 0,  0,  0, 0, 0,   0};

constexpr bool is_delimiter_byte(unsigned char c) {
    return (LOW_NIBBLE_CLASSES[c & 15] & HIGH_NIBBLE_CLASSES[c >> 4] & CLASS_DELIMITERS) != 0;
}

// Each byte's classes for the scans that look up whole bytes (bytes 0 to 127 for those with
// tables of 128 entries, which leave the others out).
constexpr unsigned char BYTE_STOP = 2;  // "|" or the line end
constexpr unsigned char BYTE_DELIMITER = 4;
struct byte_classes {
    unsigned char of[256] = {};
};
constexpr byte_classes BYTE_CLASSES = [] {
    byte_classes classes;
    for (unsigned c = 0; c < 256; ++c) {
        classes.of[c] = static_cast<unsigned char>(
            (c == '|' || c == '\n' ? BYTE_STOP : 0) |
            (is_delimiter_byte(static_cast<unsigned char>(c)) ? BYTE_DELIMITER : 0));
    }
    return classes;
}();

// The fingerprint slot of a word: its length (up to 255) and its first, second (0 for a
// word of one byte) and last bytes, each with bit 5 set, which folds A-Z to a-z (and a few
// other bytes together: a fingerprint may let through what the exact check turns away).
inline std::uint32_t fingerprint_slot(const char* word, std::size_t length) {
    const auto byte = [&](std::size_t i) {
        return static_cast<std::uint64_t>(static_cast<unsigned char>(word[i]) | 0x20);
    };
    const std::uint64_t second = length > 1 ? byte(1) : 0;
    const std::uint64_t key = byte(0) | second << 8 | byte(length - 1) << 16 |
                              static_cast<std::uint64_t>(length < 255 ? length : 255) << 24;
    return static_cast<std::uint32_t>((key * 0x9E3779B97F4A7C15ull) >> 48);
}

inline bool fingerprint_has(const keyword_fingerprint& fingerprint, std::uint32_t slot) {
    return (fingerprint.bits[slot >> 6] >> (slot & 63)) & 1;
}

// The length of the word that starts at bit `at` of block `now`, the next block's
// delimiters being `later`; a word of more than 64 bytes is followed byte by byte.
[[gnu::always_inline]] inline std::size_t word_length(const char* block, unsigned at,
                                                      std::uint64_t now, std::uint64_t later) {
    const std::uint64_t rest = (now >> at) | (at ? later << (64 - at) : 0);
    if (rest) return static_cast<std::size_t>(__builtin_ctzll(rest));
    std::size_t length = 64;
    while (!is_delimiter_byte(static_cast<unsigned char>(block[at + length])))
        ++length;
    return length;
}

// The scan itself; `classify(p)` gives the masks of the 64 bytes at p (reading p[64] to
// p[66] too). The loop over the blocks holds no call and no branch but the rare ones (a word
// start that passes the byte tables, a third block without a line end); the last block of a run,
// the only one that may reach past it, has a copy of the loop's body of its own.
template <class Classify>
[[gnu::always_inline]] inline void scan_blocks(const char* text, std::size_t begin, std::size_t end,
                                               const keyword_fingerprint& fingerprint,
                                               const keyword_start_sink& sink, Classify classify) {
    // Whether an answer runs from bit 0 of the next block: a line starts there, or the last
    // block ended within an answer (never both: a line end at bit 63 ends the answer).
    std::uint64_t answer_from_bit_0 = 1;                     // the run starts a line
    std::uint64_t previous_splits = std::uint64_t{1} << 63;  // a delimiter or answer before
    // Bit i tells whether the block i blocks back has no line end, for the last four (the
    // run starts a line).
    std::uint64_t without_line_end = 0;
    constexpr std::size_t WINDOW = KEYWORD_STARTS_WINDOW;
    keyword_start* const found = sink.reports;
    block_masks next = classify(text + begin);
    // Scans the block at `base`; gives the count of reports in `found` after it (passed by
    // value, so that the stores into `found` do not keep it in memory).
    const auto scan_block = [&](std::size_t base, std::size_t count, auto reaches_past_run)
        __attribute__((always_inline)) {
        block_masks now = next;
        next = classify(text + base + 64);
        if constexpr (decltype(reaches_past_run)::value) {  // bytes past the run: delimiters
            const std::uint64_t inside = (std::uint64_t{1} << (end - base)) - 1;
            now.stops &= inside;
            now.delimiters |= ~inside;
        }
        // A line's answer runs from its start to its first "|", or to its line end when it
        // has none: subtracting the line starts from the stops sets exactly those bits. (The
        // bits added never meet a set bit, so the sums are ors, each one instruction.)
        const std::uint64_t line_ends = now.stops & now.delimiters;
        const std::uint64_t starts = (line_ends << 1) + answer_from_bit_0;
        std::uint64_t difference;
        const bool answer_goes_on = __builtin_sub_overflow(now.stops, starts, &difference);
        answer_from_bit_0 = (line_ends >> 63) + answer_goes_on;
        const std::uint64_t answers = difference ^ now.stops;  // each with its "|" or line end
        // A keyword starts after a delimiter or after the "|" that ends the answer.
        const std::uint64_t splits = now.delimiters | answers;
        std::uint64_t word_starts =
            ~splits & ((splits << 1) + (previous_splits >> 63)) & now.may_start;
        previous_splits = splits;

        // Without a branch on the line ends, which half the blocks have.
        without_line_end = (without_line_end << 1 | (line_ends == 0)) & 15;
        if (without_line_end == 7) [[unlikely]]  // the third block in a row
            found[count++] = {base, 0};
        const char* const block = text + base;
        while (word_starts)
            [[unlikely]] {
                const unsigned at = static_cast<unsigned>(__builtin_ctzll(word_starts));
                word_starts &= word_starts - 1;
                const std::size_t length = word_length(block, at, now.delimiters, next.delimiters);
                found[count] = {base + at, length};
                count += fingerprint_has(fingerprint, fingerprint_slot(block + at, length));
            }
        return count;
    };
    for (std::size_t window = begin; window < end; window += WINDOW) {
        const std::size_t window_end = end - window < WINDOW ? end : window + WINDOW;
        const std::size_t whole_blocks_end = window_end - (window_end - window) % 64;
        std::size_t count = 0;
        for (std::size_t base = window; base < whole_blocks_end; base += 64)
            count = scan_block(base, count, std::false_type{});
        if (whole_blocks_end < window_end)
            count = scan_block(whole_blocks_end, count, std::true_type{});
        if (count) sink.on_starts(sink.context, found, count);
    }
}

// The scan with `classify(p, std::integral_constant<int, SETS>{})`, SETS being the number
// of byte tables that the fingerprint uses: the other set is not looked up at all.
template <class Classify>
[[gnu::always_inline]] inline void scan_blocks_with_table_sets(
    const char* text, std::size_t begin, std::size_t end, const keyword_fingerprint& fingerprint,
    const keyword_start_sink& sink, Classify classify) {
    if (fingerprint.table_sets == 1) {
        scan_blocks(
            text, begin, end, fingerprint, sink, [&](const char* p) __attribute__((always_inline)) {
                return classify(p, std::integral_constant<int, 1>{});
            });
    } else {
        scan_blocks(
            text, begin, end, fingerprint, sink, [&](const char* p) __attribute__((always_inline)) {
                return classify(p, std::integral_constant<int, 2>{});
            });
    }
}

// The lookup tables of the scans that look bytes up by nibble, in `tables` (each scan's
// own, in vectors of its width: low and high for the byte classes, pair_low and pair_high
// for both sets of pair tables). `table_of` puts 16 entries in a vector the way its shuffle
// looks them up.
template <class Tables, class TableOf>
[[gnu::always_inline]] inline void fill_nibble_scan_tables(Tables& tables,
                                                           const keyword_fingerprint& fingerprint,
                                                           TableOf table_of) {
    tables.low = table_of(LOW_NIBBLE_CLASSES);
    tables.high = table_of(HIGH_NIBBLE_CLASSES);
    for (int set = 0; set < 2; ++set) {
        for (std::size_t i = 0; i < KEYWORD_BYTES_TESTED; ++i) {
            tables.pair_low[set][i] = table_of(fingerprint.byte_tables[set].low[i]);
            tables.pair_high[set][i] = table_of(fingerprint.byte_tables[set].high[i]);
        }
    }
}

}  // namespace
