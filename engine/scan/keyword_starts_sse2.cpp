// The keyword scan with SSE2, which every x86-64 processor has: 16 bytes per comparison.
// Built with the flags of every other file.
#include <emmintrin.h>

#include "byte_bits.h"
#include "keyword_starts_kernel.h"

namespace {

// The masks of 16 bytes, in the low 16 bits of each. The SSE2 build is the one every
// other file gets, so the plain scan's byte_bits_16 can be shared.
[[gnu::always_inline]] inline block_masks classify_16(const char* p) {
    const byte_bits bits = byte_bits_16(p);
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto bars =
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('|'))));
    return {bits.line_ends | bars, bits.delimiters, 0};
}

[[gnu::always_inline]] inline block_masks classify(const char* p) {
    block_masks masks{0, 0, ~std::uint64_t{0}};  // the first bytes are left to the fingerprint
    for (int i = 0; i < 64; i += 16) {
        const block_masks part = classify_16(p + i);
        masks.stops |= part.stops << i;
        masks.delimiters |= part.delimiters << i;
    }
    return masks;
}

}  // namespace

void scan_keyword_starts_sse2(const char* text, std::size_t begin, std::size_t end,
                              const keyword_fingerprint& fingerprint,
                              const keyword_start_sink& sink) {
    scan_blocks(text, begin, end, fingerprint, sink, classify);
}
