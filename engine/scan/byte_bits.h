// Sorting 64 bytes at a time into bit masks of the bytes that the datafile scan looks for:
// line ends and word delimiters, or line ends and "|". With SSE2, 16 bytes are compared at
// once; there is no branch per byte either way.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "words.h"

// Readers that map their bytes keep this many bytes readable past the end of what they
// map (their values do not matter).
inline constexpr std::size_t BYTE_BITS_SLACK = 64;

// Bit i stands for byte i.
struct byte_bits {
    std::uint64_t line_ends = 0;   // "\n"
    std::uint64_t delimiters = 0;  // WORD_DELIMITERS, "\n" included
};

// The masks of the 64 bytes from p, byte by byte.
inline byte_bits byte_bits_64_bytewise(const char* p) {
    byte_bits bits;
    for (int i = 0; i < 64; ++i) {
        bits.line_ends |= static_cast<std::uint64_t>(p[i] == '\n') << i;
        bits.delimiters |= static_cast<std::uint64_t>(is_word_delimiter(p[i])) << i;
    }
    return bits;
}

#if defined(__SSE2__)
// The masks of 16 bytes, in the low 16 bits of each. The delimiters " !", ",-" and ":;"
// are pairs that differ only in the lowest bit, so seven comparisons cover all ten.
inline byte_bits byte_bits_16(const char* p) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i pairs = _mm_and_si128(bytes, _mm_set1_epi8(static_cast<char>(0xFE)));
    const __m128i line_end = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'));
    __m128i delimiter = _mm_or_si128(line_end, _mm_cmpeq_epi8(pairs, _mm_set1_epi8(' ')));
    delimiter = _mm_or_si128(delimiter, _mm_cmpeq_epi8(pairs, _mm_set1_epi8(',')));
    delimiter = _mm_or_si128(delimiter, _mm_cmpeq_epi8(pairs, _mm_set1_epi8(':')));
    delimiter = _mm_or_si128(delimiter, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\'')));
    delimiter = _mm_or_si128(delimiter, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('?')));
    delimiter = _mm_or_si128(delimiter, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('`')));
    const auto mask = [](__m128i hits) {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(hits)));
    };
    return {mask(line_end), mask(delimiter)};
}
#endif

// The masks of the 64 bytes from p.
inline byte_bits byte_bits_64(const char* p) {
#if defined(__SSE2__)
    byte_bits bits;
    for (int i = 0; i < 64; i += 16) {
        const byte_bits part = byte_bits_16(p + i);
        bits.line_ends |= part.line_ends << i;
        bits.delimiters |= part.delimiters << i;
    }
    return bits;
#else
    return byte_bits_64_bytewise(p);
#endif
}

// Bit i stands for byte i.
struct line_end_and_bar_bits {
    std::uint64_t line_ends = 0;  // "\n"
    std::uint64_t bars = 0;       // "|"
};

// The line ends and bars of the 64 bytes from p.
inline line_end_and_bar_bits line_end_and_bar_bits_64(const char* p) {
    line_end_and_bar_bits bits;
#if defined(__SSE2__)
#pragma GCC unroll 4  // constant shifts: the loop's variable ones waited on each other
    for (int i = 0; i < 64; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const auto mask = [](__m128i hits) {
            return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(hits)));
        };
        bits.line_ends |= mask(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))) << i;
        bits.bars |= mask(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('|'))) << i;
    }
#else
    for (int i = 0; i < 64; ++i) {
        bits.line_ends |= static_cast<std::uint64_t>(p[i] == '\n') << i;
        bits.bars |= static_cast<std::uint64_t>(p[i] == '|') << i;
    }
#endif
    return bits;
}
