// Reading the datafile entry by entry, through one fixed buffer whatever the file's size.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "byte_bits.h"
#include "datafile.h"

struct datafile_entry {
    std::string_view answer;        // before the first "|", at most ANSWER_LIMIT bytes
    std::string_view keyword_part;  // after it, at most KEYWORD_PART_LIMIT bytes
};

// Fuzzing builds make reads small, so that lines often cross from one read into the next.
#ifdef QUAZZLE_DATAFILE_READ_SIZE
inline constexpr std::size_t DATAFILE_READ_SIZE = QUAZZLE_DATAFILE_READ_SIZE;
#else
inline constexpr std::size_t DATAFILE_READ_SIZE = 128 * 1024;
#endif

// Splits one line (without its "\n") into an entry. A line without "|" is no entry.
inline bool split_entry(std::string_view line, datafile_entry& entry) {
    const std::size_t bar = line.find('|');
    if (bar == std::string_view::npos) return false;
    entry.answer = line.substr(0, bar < ANSWER_LIMIT ? bar : ANSWER_LIMIT);
    entry.keyword_part = line.substr(bar + 1, KEYWORD_PART_LIMIT);
    return true;
}

// Collects the counted bytes of a line that does not fit in what one read brought:
// the same cut as split_entry, so memory stays bounded however long the line is. The
// keyword part keeps BYTE_BITS_SLACK readable bytes after it, for the one-pass scan.
struct entry_accumulator {
    char answer[ANSWER_LIMIT];
    char keyword_part[KEYWORD_PART_LIMIT + BYTE_BITS_SLACK] = {};
    std::size_t answer_length = 0;
    std::size_t keyword_length = 0;
    bool has_separator = false;
    bool active = false;

    void feed(std::string_view piece) {
        active = true;
        if (!has_separator) {
            const std::size_t bar = piece.find('|');
            keep(piece.substr(0, bar), answer, answer_length, ANSWER_LIMIT);
            if (bar == std::string_view::npos) return;
            has_separator = true;
            piece.remove_prefix(bar + 1);
        }
        keep(piece, keyword_part, keyword_length, KEYWORD_PART_LIMIT);
    }

    bool take(datafile_entry& entry) const {
        entry.answer = std::string_view(answer, answer_length);
        entry.keyword_part = std::string_view(keyword_part, keyword_length);
        return has_separator;
    }

private:
    static void keep(std::string_view piece, char* field, std::size_t& length, std::size_t limit) {
        const std::size_t room = limit - length;
        const std::size_t n = piece.size() < room ? piece.size() : room;
        std::memcpy(field + length, piece.data(), n);
        length += n;
    }
};

// Calls on_entry(entry) for every entry of the file behind `fd`, in file order, reading it
// from its start. One physical line is one entry; only "\n" ends a line, and a last line
// without one is an entry too. A read error ends the scan as the end of the file does.
template <class OnEntry>
void for_each_entry(int fd, OnEntry&& on_entry) {
    static char buffer[DATAFILE_READ_SIZE];
    entry_accumulator pending;
    datafile_entry entry;
    off_t offset = 0;
    for (;;) {
        const ssize_t got = pread(fd, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        offset += got;
        const char* p = buffer;
        const char* const end = buffer + got;
        while (p < end) {
            const void* found = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
            const char* line_end = found ? static_cast<const char*>(found) : end;
            const std::string_view line(p, static_cast<std::size_t>(line_end - p));
            if (!found) {
                pending.feed(line);  // the line goes on in the next read
                break;
            }
            if (pending.active) {
                pending.feed(line);
                if (pending.take(entry)) on_entry(entry);
                pending = entry_accumulator{};
            } else if (split_entry(line, entry)) {
                on_entry(entry);
            }
            p = line_end + 1;
        }
    }
    if (pending.active && pending.take(entry)) on_entry(entry);
}
