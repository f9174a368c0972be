// Splitting keyword parts into words for the one-pass scan of the datafile. The split is
// the word splitter's, but it works on bit masks of 64 bytes at a time: one bit per byte
// that is a delimiter, found without a branch per byte. Word starts and ends then come
// from the masks, so the cost does not hang on how long the words are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "words.h"

// The scan reads up to this many bytes past the end of the text it splits; the caller
// keeps them readable (their values do not matter).
inline constexpr std::size_t KEYWORD_SCAN_SLACK = 64;

#if defined(__SSE2__)
// Bits for 16 bytes: the delimiters " !", ",-" and ":;" are pairs that differ only in the
// lowest bit, so seven comparisons cover all ten.
inline std::uint32_t delimiter_bits_16(const char* p) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i pairs = _mm_and_si128(bytes, _mm_set1_epi8(static_cast<char>(0xFE)));
    __m128i hit = _mm_cmpeq_epi8(pairs, _mm_set1_epi8(' '));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(pairs, _mm_set1_epi8(',')));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(pairs, _mm_set1_epi8(':')));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\'')));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('?')));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('`')));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(hit));
}
#endif

// Bit i is set when byte p[i] is a delimiter, for the 64 bytes from p: byte by byte.
inline std::uint64_t delimiter_bits_64_bytewise(const char* p) {
    std::uint64_t bits = 0;
    for (int i = 0; i < 64; ++i)
        bits |= static_cast<std::uint64_t>(is_word_delimiter(p[i])) << i;
    return bits;
}

// The same, 16 bytes at a time where the processor allows.
inline std::uint64_t delimiter_bits_64(const char* p) {
#if defined(__SSE2__)
    std::uint64_t bits = 0;
    for (int i = 0; i < 64; i += 16)
        bits |= static_cast<std::uint64_t>(delimiter_bits_16(p + i)) << i;
    return bits;
#else
    return delimiter_bits_64_bytewise(p);
#endif
}

// Calls on_word(offset, length) for every word of `text`, in order, as for_each_word
// splits it. Reads up to KEYWORD_SCAN_SLACK bytes past the text's end.
template <class OnWord>
inline void for_each_keyword(std::string_view text, OnWord&& on_word) {
    const char* const p = text.data();
    const std::size_t size = text.size();
    std::uint64_t delimiter_before = 1;  // the text starts as if after a delimiter
    for (std::size_t base = 0; base < size; base += 64) {
        std::uint64_t delimiters = delimiter_bits_64(p + base);
        // Bytes past the end count as delimiters, which also ends the last word.
        if (size - base < 64) delimiters |= ~std::uint64_t{0} << (size - base);
        std::uint64_t starts = ~delimiters & ((delimiters << 1) | delimiter_before);
        delimiter_before = delimiters >> 63;
        while (starts) {
            const std::size_t start = __builtin_ctzll(starts);
            starts &= starts - 1;
            const std::uint64_t rest = delimiters >> start;
            std::size_t length = rest ? __builtin_ctzll(rest) : 64 - start;
            if (!rest) {  // the word runs on into the next block
                while (base + start + length < size && !is_word_delimiter(p[base + start + length]))
                    ++length;
            }
            on_word(base + start, length);
        }
    }
}
