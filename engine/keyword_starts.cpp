#include "keyword_starts.h"

#include "keyword_starts_kernel.h"

void add_to_fingerprint(keyword_fingerprint& fingerprint, std::string_view word) {
    const unsigned group = fingerprint.words++ % 16;
    keyword_pair_tables& tables = fingerprint.pairs[group / 8];
    const auto bit = static_cast<unsigned char>(1u << (group % 8));
    const auto first = static_cast<unsigned char>(word[0] | 0x20);
    tables.first_low[first & 15] |= bit;
    tables.first_high[first >> 4] |= bit;
    if (word.size() > 1) {
        const auto second = static_cast<unsigned char>(word[1] | 0x20);
        tables.second_low[second & 15] |= bit;
        tables.second_high[second >> 4] |= bit;
    } else {
        for (int n = 0; n < 16; ++n) {
            tables.second_low[n] |= bit;
            tables.second_high[n] |= bit;
        }
    }
    const std::uint32_t slot = fingerprint_slot(word.data(), word.size());
    fingerprint.bits[slot >> 6] |= std::uint64_t{1} << (slot & 63);
}

bool instruction_set_available(instruction_set set) {
    __builtin_cpu_init();
    switch (set) {
        case instruction_set::sse2:
            return true;
        // Those files are also built for the bit instructions that came with AVX2.
        case instruction_set::avx2:
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                   __builtin_cpu_supports("bmi2");
        case instruction_set::avx512:
            return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("bmi") &&
                   __builtin_cpu_supports("bmi2");
    }
    return false;
}

namespace {

instruction_set set_in_use = instruction_set::sse2;

keyword_start_scan scan_of(instruction_set set) {
    switch (set) {
        case instruction_set::avx512:
            return scan_keyword_starts_avx512;
        case instruction_set::avx2:
            return scan_keyword_starts_avx2;
        case instruction_set::sse2:
            break;
    }
    return scan_keyword_starts_sse2;
}

// The widest available, once at start-up.
keyword_start_scan chosen_at_start_up() {
    for (const instruction_set set : {instruction_set::avx512, instruction_set::avx2}) {
        if (instruction_set_available(set)) {
            set_in_use = set;
            return scan_of(set);
        }
    }
    return scan_keyword_starts_sse2;
}

}  // namespace

keyword_start_scan scan_keyword_starts = chosen_at_start_up();

bool use_instruction_set(instruction_set set) {
    if (!instruction_set_available(set)) return false;
    set_in_use = set;
    scan_keyword_starts = scan_of(set);
    return true;
}

instruction_set instruction_set_in_use() {
    return set_in_use;
}
