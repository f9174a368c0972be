// The keyword scan in plain C++, for any processor: each byte's classes from a table of
// 256 entries. The pairs are left to the fingerprint, as with SSE2.
#include "keyword_starts_kernel.h"

namespace {

[[gnu::always_inline]] inline block_masks classify(const char* p) {
    block_masks masks{0, 0, ~std::uint64_t{0}};
    for (unsigned i = 0; i < 64; ++i) {
        const unsigned classes = BYTE_CLASSES.of[static_cast<unsigned char>(p[i])];
        masks.stops |= static_cast<std::uint64_t>((classes & BYTE_STOP) >> 1) << i;
        masks.delimiters |= static_cast<std::uint64_t>((classes & BYTE_DELIMITER) >> 2) << i;
    }
    return masks;
}

}  // namespace

void scan_keyword_starts_portable(const char* text, std::size_t begin, std::size_t end,
                                  const keyword_fingerprint& fingerprint,
                                  const keyword_start_sink& sink) {
    scan_blocks(text, begin, end, fingerprint, sink, classify);
}
