// The one pass over the datafile that answering a line makes. It gives the entries and
// keywords that for_each_entry and for_each_word give (they stay the plain reference, for
// lookup_word), but looks at each byte about once: the answer is passed over 16 bytes at a
// time up to its "|", and the keyword part is sorted into bit masks of its delimiters and
// line end, from which its words come by bit scans, with no branch per byte. A line that
// runs on past the end of a read is collected by entry_accumulator, so memory stays
// bounded whatever the length of a line. The scan covers one part of the file (all of it,
// or a share scanned beside the others).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "byte_bits.h"
#include "datafile_entries.h"
#include "datafile_parts.h"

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

// What one read of the datafile goes into: DATAFILE_READ_SIZE bytes and the slack that the
// bit masks read past them. Each part scanned at the same time has its own.
struct datafile_read_buffer {
    char bytes[DATAFILE_READ_SIZE + BYTE_BITS_SLACK];
};

// One scan of the datafile: where the current read lies in the file, the entry whose
// keywords are being reported, and the line that a read left unfinished.
template <class OnKeyword>
struct datafile_keyword_scan {
    OnKeyword on_keyword;
    entry_accumulator pending;
    std::uint64_t pending_start = 0;  // where the line in `pending` starts in the file
    std::uint64_t read_offset = 0;    // where the current read starts in the file
    datafile_entry entry;
    std::uint64_t entry_start = 0;  // of `entry`

    void report(std::size_t start, std::size_t length) {
        on_keyword(entry, entry_start, std::string_view(entry.keyword_part.data() + start, length));
    }

    // Reports the keywords of a complete entry, whose line starts at `line_start` in the
    // file, and whose keyword part is readable for BYTE_BITS_SLACK bytes past its end.
    void report_entry(const datafile_entry& complete, std::uint64_t line_start) {
        entry = complete;
        entry_start = line_start;
        for_each_keyword(entry.keyword_part,
                         [&](std::size_t start, std::size_t length) { report(start, length); });
    }

    // The same for a keyword part of under 64 bytes whose delimiter bits are known: the
    // case of nearly every line, kept inline.
    [[gnu::always_inline]] void report_short_entry(const datafile_entry& complete,
                                                   std::uint64_t line_start,
                                                   std::uint64_t delimiters) {
        const char* const part = complete.keyword_part.data();
        const std::size_t size = complete.keyword_part.size();
        auto on_word = [&](std::size_t start, std::size_t length) {
            on_keyword(complete, line_start, std::string_view(part + start, length));
        };
        for_each_word_of_block(part, size, 0, delimiters | (~std::uint64_t{0} << size), 1, on_word);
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

    // Reports the entry of the line that starts at `line`; returns where the next line
    // starts. A line that goes on past the read is kept in `pending`.
    [[gnu::always_inline]] std::size_t scan_line(const char* buffer, std::size_t line,
                                                 std::size_t size) {
        const std::size_t bar = find_bar_or_line_end(buffer, line, size);
        if (bar < size && buffer[bar] == '\n') return bar + 1;  // no "|": no entry
        // Most keyword parts end within 64 bytes: their masks also give the line end.
        const std::size_t keywords = bar + 1;
        const std::size_t room = bar < size ? size - keywords : 0;
        const byte_bits first = byte_bits_64(buffer + std::min(keywords, size));
        std::uint64_t ends = first.line_ends;
        if (room < 64) ends &= (std::uint64_t{1} << room) - 1;
        const std::string_view answer{buffer + line, std::min(bar - line, ANSWER_LIMIT)};
        if (ends) {
            const std::size_t part = __builtin_ctzll(ends);
            report_short_entry({answer, {buffer + keywords, part}}, read_offset + line,
                               first.delimiters);
            return keywords + part + 1;
        }
        const void* found =
            room > 64 ? std::memchr(buffer + keywords + 64, '\n', room - 64) : nullptr;
        if (!found) {
            pending.feed({buffer + line, size - line});
            pending_start = read_offset + line;
            return size;
        }
        const std::size_t line_end =
            static_cast<std::size_t>(static_cast<const char*>(found) - buffer);
        report_entry(
            {answer, {buffer + keywords, std::min(line_end - keywords, KEYWORD_PART_LIMIT)}},
            read_offset + line);
        return line_end + 1;
    }
};

// Calls on_keyword(entry, line_start, keyword) for every keyword of every entry of `part`
// of the file behind `fd`, in file order; `line_start` is where the entry's line starts in
// the file. The part's last line is read to its end, past the part if need be.
template <class OnKeyword>
void for_each_datafile_keyword(int fd, datafile_part part, datafile_read_buffer& reads,
                               OnKeyword&& on_keyword) {
    char* const buffer = reads.bytes;
    datafile_keyword_scan<OnKeyword> scan{on_keyword, {}, 0, 0, {}, 0};
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);  // a hint only: no harm if refused
    // From the byte before the part: a line starts at `from` only if that byte ends a line.
    off_t offset = part.from > 0 ? part.from - 1 : 0;
    bool in_earlier_line = part.from > 0;
    for (;;) {
        const ssize_t got = pread(fd, buffer, DATAFILE_READ_SIZE, offset);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        const std::size_t size = static_cast<std::size_t>(got);
        scan.read_offset = static_cast<std::uint64_t>(offset);
        offset += got;
        // Lines that start at `to` or later are the next part's.
        const off_t room = part.to - static_cast<off_t>(scan.read_offset);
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
        }
        while (line < ours)
            line = scan.scan_line(buffer, line, size);
        if (ours < size && !scan.pending.active) return;
    }
    if (scan.pending.active) scan.report_pending();
}
