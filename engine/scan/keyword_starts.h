// Finding, in a run of complete datafile lines, the keywords that may equal a typed word,
// 64 bytes at a time and with no loop per line. Each block is sorted into bit masks (line
// ends, "|", delimiters) with the widest vector instructions the processor has, chosen once
// at start-up; the keyword parts and the starts of their words follow from the masks with
// carries, and only at a word start is a fingerprint of the typed words tested. Whatever
// passes is checked exactly by the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Bytes past the end of a run that the scan reads (their values do not matter).
inline constexpr std::size_t KEYWORD_STARTS_SLACK = 192;

// What a keyword must have to equal a typed word, cheap to test. The typed words are put in
// groups by their first byte (once bit 5 of it is set, which folds A-Z to a-z, and a few
// other bytes together), up to eight groups to each of two sets of tables: bit g of
// low[0][n] and high[0][n] is set when a word of group g starts with a byte whose low or
// high nibble is n, bit 5 set or not; the same for the bytes after it up to the fourth in
// low[1..3] and high[1..3] (past the word's end, every delimiter's nibbles just after it
// and every nibble further on). The same bits are also kept by whole byte, for the scans
// that look up 128 entries at once: bit g of bytes[i][c] is set when byte c or c + 128 may
// stand at i in a word of group g (the bytes from 128 on share the entries of 0 to 127).
// The vector scans look these up for 64 bytes at once, with the second set only when more
// than eight first bytes need it (AVX2 and AVX-512BW by the low nibble alone past the first
// byte); only the keywords that begin with a typed word's first byte, and next bytes close
// to ones of its group's, pass. A keyword start that passes is then tested against one bit
// per hashed length, first two and last bytes of a word: a keyword whose bit is clear
// equals no typed word.
inline constexpr std::size_t KEYWORD_BYTES_TESTED = 4;
struct keyword_byte_tables {
    unsigned char low[KEYWORD_BYTES_TESTED][16] = {};
    unsigned char high[KEYWORD_BYTES_TESTED][16] = {};
    unsigned char bytes[KEYWORD_BYTES_TESTED][128] = {};
};
struct keyword_fingerprint {
    keyword_byte_tables byte_tables[2];
    unsigned table_sets = 1;              // of `byte_tables` that the scans look up
    unsigned char group_firsts[16] = {};  // the groups' first bytes, folded
    unsigned groups = 0;
    std::uint64_t bits[1024] = {};
};

// Sets the bit of `word` (a typed word, any case).
void add_to_fingerprint(keyword_fingerprint& fingerprint, std::string_view word);

// What the scan reports, by positions in the scanned text: a word of a keyword part that
// passes the fingerprint (`length` at least 1), or, with `length` 0, a block of 64 bytes
// at `start` that is the third in a row without a line end (its line may be so long that
// its keyword part is cut, which the caller sees to). Reports come in order of position,
// a few hundred at a time, so that the scan's loop holds no call.
struct keyword_start {
    std::size_t start;
    std::size_t length;
};
// The reports of up to KEYWORD_STARTS_WINDOW bytes are gathered in `reports` before they are
// handed on: at most one word start in two bytes, and one long line in 64. The caller gives
// the room, so that the scan keeps no large array on its stack.
inline constexpr std::size_t KEYWORD_STARTS_WINDOW = 4096;
inline constexpr std::size_t KEYWORD_STARTS_REPORTS =
    KEYWORD_STARTS_WINDOW / 2 + KEYWORD_STARTS_WINDOW / 64;
struct keyword_start_sink {
    void* context;
    void (*on_starts)(void* context, const keyword_start* starts, std::size_t count);
    keyword_start* reports;  // room for KEYWORD_STARTS_REPORTS
};

// Scans text[begin, end): `begin` starts a line, text[end - 1] is a line end, and
// KEYWORD_STARTS_SLACK bytes past `end` are readable.
using keyword_start_scan = void (*)(const char* text, std::size_t begin, std::size_t end,
                                    const keyword_fingerprint& fingerprint,
                                    const keyword_start_sink& sink);

// The same scan with each instruction set; all give the same reports. The portable scan is
// plain C++ and runs on any processor; each of the others is built only where the compiler
// targets its processor (x86-64 or 64-bit ARM), and its function is declared only there.
enum class instruction_set { portable, sse2, avx2, avx512, avx512vbmi, neon };
void scan_keyword_starts_portable(const char* text, std::size_t begin, std::size_t end,
                                  const keyword_fingerprint& fingerprint,
                                  const keyword_start_sink& sink);
#if defined(__x86_64__)
void scan_keyword_starts_sse2(const char* text, std::size_t begin, std::size_t end,
                              const keyword_fingerprint& fingerprint,
                              const keyword_start_sink& sink);
void scan_keyword_starts_avx2(const char* text, std::size_t begin, std::size_t end,
                              const keyword_fingerprint& fingerprint,
                              const keyword_start_sink& sink);
void scan_keyword_starts_avx512(const char* text, std::size_t begin, std::size_t end,
                                const keyword_fingerprint& fingerprint,
                                const keyword_start_sink& sink);
void scan_keyword_starts_avx512vbmi(const char* text, std::size_t begin, std::size_t end,
                                    const keyword_fingerprint& fingerprint,
                                    const keyword_start_sink& sink);
#endif
#if defined(__aarch64__)
void scan_keyword_starts_neon(const char* text, std::size_t begin, std::size_t end,
                              const keyword_fingerprint& fingerprint,
                              const keyword_start_sink& sink);
#endif

// Every instruction set, the narrowest first: the tests, fuzzer and benchmark try each
// that instruction_set_available allows.
inline constexpr instruction_set EVERY_INSTRUCTION_SET[] = {
    instruction_set::portable, instruction_set::neon,   instruction_set::sse2,
    instruction_set::avx2,     instruction_set::avx512, instruction_set::avx512vbmi};

// Whether this program has the scan and this processor (and its operating system) runs it.
bool instruction_set_available(instruction_set set);

// The scan's name, as in "avx2".
const char* instruction_set_name(instruction_set set);

// The scan that answering uses: the widest available, chosen at start-up, or the one that
// the environment variable QUAZZLE_SCAN names (by its name) where the processor runs it.
// The tests and the fuzzer put each available one in its place in turn; false when `set`
// is not available.
bool use_instruction_set(instruction_set set);
instruction_set instruction_set_in_use();
extern keyword_start_scan scan_keyword_starts;
