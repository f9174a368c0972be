// The one pass over the datafile that answering a line makes. It gives the keywords that
// the word-by-word lookup gives through for_each_word (word_by_word.cpp, the plain reference),
// but only those that may equal a typed word: the complete lines of each read are handed
// to the block scan of keyword_starts.h, which tests a fingerprint of the typed words at
// every keyword start and has the rest checked here. A line that runs on past the end of a
// read is carried to the front of the next one, or, when it is long, collected by
// entry_accumulator, so memory stays bounded whatever the length of a line. The scan
// covers one part of the file (all of it, or a share scanned beside the others), read by
// pread into a buffer or scanned in place in the file's mapping, in the same chunks.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "byte_bits.h"
#include "datafile_entries.h"
#include "datafile_mapping.h"
#include "datafile_parts.h"
#include "keyword_starts.h"

// Calls on_word(start, length) for the words that begin in the block of up to 64 bytes at
// `base` of the text (p, size). `delimiters` are the block's delimiter bits, with those
// past the text set; `delimiter_before` tells whether the byte before the block is one.
// A word that runs on past the block is followed into the text byte by byte.
template <class OnWord>
[[gnu::always_inline]] inline void for_each_word_of_block(const char* p, std::size_t size,
                                                          std::size_t base,
                                                          std::uint64_t delimiters,
                                                          std::uint64_t delimiter_before,
                                                          OnWord& on_word) {
    std::uint64_t starts = ~delimiters & ((delimiters << 1) | delimiter_before);
    while (starts) {
        const std::size_t start = __builtin_ctzll(starts);
        starts &= starts - 1;
        const std::uint64_t rest = delimiters >> start;
        std::size_t length = rest ? __builtin_ctzll(rest) : 64 - start;
        if (!rest) {
            while (base + start + length < size && !is_word_delimiter(p[base + start + length]))
                ++length;
        }
        on_word(base + start, length);
    }
}

// Calls on_word(start, length) for every word of `text`, in order, as for_each_word splits
// it. Reads up to BYTE_BITS_SLACK bytes past the text's end.
template <class OnWord>
inline void for_each_keyword(std::string_view text, OnWord&& on_word) {
    std::uint64_t delimiter_before = 1;  // the text starts as if after a delimiter
    for (std::size_t base = 0; base < text.size(); base += 64) {
        std::uint64_t delimiters = byte_bits_64(text.data() + base).delimiters;
        if (text.size() - base < 64) delimiters |= ~std::uint64_t{0} << (text.size() - base);
        for_each_word_of_block(text.data(), text.size(), base, delimiters, delimiter_before,
                               on_word);
        delimiter_before = delimiters >> 63;
    }
}

// The position of the first "|" or "\n" from `from` on, or `size` when there is none before
// it. Reads up to 15 bytes past `size`.
inline std::size_t find_bar_or_line_end(const char* p, std::size_t from, std::size_t size) {
#if defined(__SSE2__)
    for (; from < size; from += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + from));
        const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('|')),
                                          _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')));
        if (const int mask = _mm_movemask_epi8(hits)) {
            return std::min(size, from + __builtin_ctz(static_cast<unsigned>(mask)));
        }
    }
    return size;
#else
    while (from < size && p[from] != '|' && p[from] != '\n')
        ++from;
    return from;
#endif
}

// The longest unfinished line that is carried to the front of the next read; a longer one
// is collected by entry_accumulator. (With the fuzzers' small reads, lines of a few hundred
// bytes take either way.)
inline constexpr std::size_t DATAFILE_CARRY_LIMIT =
    8 * DATAFILE_READ_SIZE < 4096 ? 8 * DATAFILE_READ_SIZE : 4096;

// What one read of the datafile goes into: the line carried over from the last read,
// DATAFILE_READ_SIZE bytes, and the slack that the block scan reads past them; and the block
// scan's reports. Each part scanned at the same time has its own. Aligned to a cache line:
// the block scan's loads, 64 bytes each, then split across two lines less often.
struct alignas(64) datafile_read_buffer {
    char bytes[DATAFILE_CARRY_LIMIT + DATAFILE_READ_SIZE + KEYWORD_STARTS_SLACK] = {};
    keyword_start reports[KEYWORD_STARTS_REPORTS] = {};
};

// One scan of the datafile: the read being scanned, where it lies in the file, and the
// line that a read left unfinished. on_keyword(answer, line_start, keyword) is called for
// the keywords of the entries; `line_start` is where the entry's line starts in the file.
template <class OnKeyword>
struct datafile_keyword_scan {
    OnKeyword& on_keyword;
    const keyword_fingerprint& fingerprint;
    keyword_start* reports;        // room for the block scan's
    const char* text = nullptr;    // the read
    std::uint64_t text_start = 0;  // where text[0] lies in the file
    std::size_t run_begin = 0;     // the complete lines being scanned: a line starts here
    std::size_t run_end = 0;       // and text[run_end - 1] ends one
    entry_accumulator pending;
    std::uint64_t pending_start = 0;  // where the line in `pending` starts in the file

    // Reports every keyword of a complete entry whose line starts at `line_start` in the
    // file, and whose keyword part is readable for BYTE_BITS_SLACK bytes past its end.
    void report_entry(const datafile_entry& entry, std::uint64_t line_start) {
        for_each_keyword(entry.keyword_part, [&](std::size_t start, std::size_t length) {
            on_keyword(entry.answer, line_start,
                       std::string_view(entry.keyword_part.data() + start, length));
        });
    }

    void report_pending() {
        datafile_entry collected;
        if (pending.take(collected)) report_entry(collected, pending_start);
        pending = entry_accumulator{};
    }

    // Ends the line left unfinished with the start of this read; returns where the next
    // line starts (`size` when the read holds no line end).
    std::size_t finish_pending(const char* buffer, std::size_t size) {
        const void* found = std::memchr(buffer, '\n', size);
        if (!found) {
            pending.feed({buffer, size});
            return size;
        }
        const std::size_t line_end =
            static_cast<std::size_t>(static_cast<const char*>(found) - buffer);
        pending.feed({buffer, line_end});
        report_pending();
        return line_end + 1;
    }

    // The start of the line that holds text[at], within the run.
    std::size_t line_start_of(std::size_t at) const {
        const void* found = memrchr(text + run_begin, '\n', at - run_begin);
        return found ? static_cast<std::size_t>(static_cast<const char*>(found) - text) + 1
                     : run_begin;
    }

    // Where the line that holds the keyword at text[at] starts, and its first "|" (which
    // comes before any keyword). Found by one pass back from the keyword, 64 bytes at a time,
    // that looks for both at once: a memrchr for the line start and a memchr for the bar
    // took a third of the time a match cost the scan.
    struct line_and_bar {
        std::size_t line;
        std::size_t bar;
    };
    line_and_bar line_and_bar_of(std::size_t at) const {
        std::size_t bar = at;  // replaced: a keyword's line has a bar before it
        std::size_t end = at;
        for (; end - run_begin >= 64; end -= 64) {
            const std::size_t from = end - 64;
            const line_end_and_bar_bits bits = line_end_and_bar_bits_64(text + from);
            if (bits.line_ends) {
                const int last_line_end = 63 - __builtin_clzll(bits.line_ends);
                const std::uint64_t bars_after = bits.bars & (~std::uint64_t{0} << last_line_end);
                if (bars_after) bar = from + static_cast<std::size_t>(__builtin_ctzll(bars_after));
                return {from + static_cast<std::size_t>(last_line_end) + 1, bar};
            }
            if (bits.bars) bar = from + static_cast<std::size_t>(__builtin_ctzll(bits.bars));
        }
        // Fewer than 64 bytes are left before the keyword in the run.
        const std::size_t line = line_start_of(end);
        if (const void* found = std::memchr(text + line, '|', end - line)) {
            bar = static_cast<std::size_t>(static_cast<const char*>(found) - text);
        }
        return {line, bar};
    }

    void report(std::size_t line, std::size_t bar, std::size_t start, std::size_t length) {
        on_keyword(cut_answer(std::string_view(text + line, bar - line)), text_start + line,
                   std::string_view(text + start, length));
    }

    // A keyword that passed the fingerprint: reported unless the keyword part's cut takes
    // it away or shortens it (on_long_line reports the shortened one).
    void on_possible_keyword(std::size_t start, std::size_t length) {
        const auto [line, bar] = line_and_bar_of(start);
        if (start + length <= keyword_part_end(bar)) report(line, bar, start, length);
    }

    // The line that holds text[block] may have a keyword part longer than the limit; the
    // keyword that the cut goes through is reported as the cut leaves it.
    void on_long_line(std::size_t block) {
        const std::size_t line = line_start_of(block);
        const std::size_t bar = find_bar_or_line_end(text, line, run_end);
        if (text[bar] != '|') return;
        const std::size_t cut = keyword_part_end(bar);
        if (cut >= run_end || std::memchr(text + bar + 1, '\n', cut - bar - 1)) return;
        if (is_word_delimiter(text[cut - 1]) || is_word_delimiter(text[cut])) return;
        std::size_t start = cut - 1;
        while (start > bar + 1 && !is_word_delimiter(text[start - 1]))
            --start;
        report(line, bar, start, cut - start);
    }

    // Scans the complete lines text[begin, end).
    void scan_run(std::size_t begin, std::size_t end) {
        run_begin = begin;
        run_end = end;
        const keyword_start_sink sink{
            this,
            [](void* scan, const keyword_start* starts, std::size_t count) {
                auto& self = *static_cast<datafile_keyword_scan*>(scan);
                for (std::size_t i = 0; i < count; ++i) {
                    if (starts[i].length == 0) {
                        self.on_long_line(starts[i].start);
                    } else {
                        self.on_possible_keyword(starts[i].start, starts[i].length);
                    }
                }
            },
            reports};
        scan_keyword_starts(text, begin, end, fingerprint, sink);
    }
};

// Where a scan's bytes come from, a chunk at a time: read(carried, offset) gives the
// number of bytes from `offset` on (0 at the end of the file) and sets `text` to the
// `carried` last bytes of the chunk before (an unfinished line), which they follow. Each
// chunk is readable for KEYWORD_STARTS_SLACK bytes past its end.

// The file read by pread into a buffer, the unfinished line moved to its front.
struct datafile_preads {
    int fd;
    char* buffer;  // a datafile_read_buffer's bytes
    std::size_t read_size;
    const char* text = buffer;
    std::size_t size = 0;  // of the chunk in the buffer

    std::size_t read(std::size_t carried, off_t offset) {
        std::memmove(buffer, buffer + size - carried, carried);
        ssize_t got;
        do {
            got = pread(fd, buffer + carried, read_size, offset);
        } while (got < 0 && errno == EINTR);
        size = carried + (got > 0 ? static_cast<std::size_t>(got) : 0);
        return got > 0 ? static_cast<std::size_t>(got) : 0;
    }
};

// The pages of a mapping that a scan has passed are given back every so many bytes: mapped
// file pages count as the program's memory, and a scan of gigabytes would otherwise hold
// them all until the line ends. (They stay in the system's cache.) What is given back ends
// at a multiple of DATAFILE_MAPPING_ALIGNMENT, so that a large page is given back whole,
// never split while the scan still reads it.
inline constexpr std::size_t MAPPED_PAGES_KEPT = std::size_t{4} << 20;

// The file's first `size` bytes mapped at `bytes` (datafile_mapping.h), scanned in place in
// chunks of `read_size` bytes, as the reads would bring them.
struct datafile_in_place {
    const char* bytes;
    off_t size;
    std::size_t read_size;
    std::uintptr_t page = datafile_page_size();
    const char* text = bytes;
    const char* kept_from = nullptr;  // the pages before it are given back

    std::size_t read(std::size_t carried, off_t offset) {
        text = bytes + offset - static_cast<off_t>(carried);
        give_back_pages_passed();
        if (offset >= size) return 0;
        return std::min(read_size, static_cast<std::size_t>(size - offset));
    }

    // Nothing before `text` is read again.
    void give_back_pages_passed() {
        const auto at = reinterpret_cast<std::uintptr_t>(text);
        if (!kept_from) kept_from = reinterpret_cast<const char*>(at & ~(page - 1));
        const std::uintptr_t start = at & ~(DATAFILE_MAPPING_ALIGNMENT - 1);
        const auto from = reinterpret_cast<std::uintptr_t>(kept_from);
        if (start < from + MAPPED_PAGES_KEPT) return;
        madvise(const_cast<char*>(kept_from), start - from, MADV_DONTNEED);
        kept_from = reinterpret_cast<const char*>(start);
    }
};

// Calls on_keyword(answer, line_start, keyword) for the keywords of the entries of `part`
// of the file that `source` brings that may equal a word of `fingerprint`: every keyword
// that does, and few others; `line_start` is where the entry's line starts in the file. The
// part's last line is read to its end, past the part if need be. Keywords come line by line
// in file order, but the one that the keyword part's cut shortens may come before the
// others of its line.
template <class Source, class OnKeyword>
void for_each_keyword_of_part(Source& source, datafile_part part, keyword_start* reports,
                              const keyword_fingerprint& fingerprint, OnKeyword& on_keyword) {
    datafile_keyword_scan<OnKeyword> scan{on_keyword, fingerprint, reports, nullptr, 0,
                                          0,          0,           {},      0};
    // From the byte before the part: a line starts at `from` only if that byte ends a line.
    off_t offset = part.from > 0 ? part.from - 1 : 0;
    bool in_earlier_line = part.from > 0;
    std::size_t carried = 0;  // bytes of an unfinished line at the end of the last chunk
    for (;;) {
        const std::size_t got = source.read(carried, offset);
        if (got == 0) break;
        const char* const buffer = source.text;
        scan.text = buffer;
        const std::size_t size = carried + got;
        scan.text_start = static_cast<std::uint64_t>(offset) - carried;
        offset += static_cast<off_t>(got);
        carried = 0;
        // Lines that start at `ours` or later are the next part's.
        const off_t room = part.to - static_cast<off_t>(scan.text_start);
        const std::size_t ours = room <= 0 ? 0 : std::min(size, static_cast<std::size_t>(room));
        std::size_t line = 0;
        if (in_earlier_line) {  // the line that began before the part is an earlier part's
            const void* found = ours > 0 ? std::memchr(buffer, '\n', ours) : nullptr;
            if (!found) {
                if (ours < size) return;  // no line starts in the part
                continue;
            }
            line = static_cast<std::size_t>(static_cast<const char*>(found) - buffer) + 1;
            in_earlier_line = false;
        } else if (scan.pending.active) {
            line = scan.finish_pending(buffer, size);
            if (scan.pending.active) continue;
        }
        if (line >= ours) {
            if (ours < size) return;
            continue;
        }
        // The complete lines from `line` on, up to the end of the last one that is ours.
        const void* last =
            ours < size ? std::memchr(buffer + ours - 1, '\n', size - ours + 1) : nullptr;
        const bool part_ends = last != nullptr;
        if (!last) last = memrchr(buffer + line, '\n', size - line);
        const std::size_t end =
            last ? static_cast<std::size_t>(static_cast<const char*>(last) - buffer) + 1 : line;
        if (end > line) scan.scan_run(line, end);
        if (part_ends) return;
        // The unfinished line that the chunk ends in goes on in the next one.
        const std::size_t tail = size - end;
        if (tail <= DATAFILE_CARRY_LIMIT) {
            carried = tail;
        } else {
            scan.pending.feed({buffer + end, tail});
            scan.pending_start = scan.text_start + end;
        }
    }
    if (carried > 0) {  // a last line without a line end
        scan.pending.feed({source.text, carried});
        scan.pending_start = static_cast<std::uint64_t>(offset) - carried;
    }
    if (scan.pending.active) scan.report_pending();
}

// for_each_keyword_of_part for the file behind `fd`, read `read_size` bytes at a time (at
// most DATAFILE_READ_SIZE) into `reads`.
template <class OnKeyword>
void for_each_datafile_keyword(int fd, datafile_part part, datafile_read_buffer& reads,
                               const keyword_fingerprint& fingerprint, OnKeyword&& on_keyword,
                               std::size_t read_size = DATAFILE_READ_SIZE) {
    datafile_preads source{fd, reads.bytes, std::min(read_size, DATAFILE_READ_SIZE)};
    for_each_keyword_of_part(source, part, reads.reports, fingerprint, on_keyword);
}

// for_each_keyword_of_part for the `size` bytes mapped at `bytes`, scanned in place
// `read_size` bytes at a time; `reads` gives room for the block scan's reports.
template <class OnKeyword>
void for_each_mapped_datafile_keyword(const char* bytes, off_t size, datafile_part part,
                                      datafile_read_buffer& reads,
                                      const keyword_fingerprint& fingerprint,
                                      OnKeyword&& on_keyword,
                                      std::size_t read_size = DATAFILE_READ_SIZE) {
    datafile_in_place source{bytes, size, read_size};
    for_each_keyword_of_part(source, part, reads.reports, fingerprint, on_keyword);
}
