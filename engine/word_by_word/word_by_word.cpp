#include "word_by_word.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "adding_candidates.h"
#include "datafile_entries.h"
#include "words.h"

namespace {

// Calls on_entry(entry) for every entry of the file behind `fd`, in file order, reading it
// from its start through `buffer` (DATAFILE_READ_SIZE bytes). One physical line is one entry; only
// "\n" ends a line, and a last line without one is an entry too. A read error ends the scan as the
// end of the file does.
template <class OnEntry>
void for_each_entry(int fd, char* buffer, OnEntry&& on_entry) {
    entry_accumulator pending;
    datafile_entry entry;
    off_t offset = 0;
    for (;;) {
        const ssize_t got = pread(fd, buffer, DATAFILE_READ_SIZE, offset);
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

// Records one keyword match for `answer` in the line's one list, found by its text in
// `by_text`. Listed in report order: a new candidate's first report is the count before it.
void add_candidate(line_candidates& candidates, candidate_index& by_text, std::string_view answer) {
    candidate_list& list = candidates.lists[0].candidates;
    add_to_candidate(list, candidates.texts[0], by_text, match{answer, 1, list.size()});
}

}  // namespace

void lookup_word(std::FILE* datafile, std::string_view word,
                 const std::function<void(std::string_view answer)>& on_answer) {
    const auto buffer = std::make_unique_for_overwrite<char[]>(DATAFILE_READ_SIZE);
    for_each_entry(fileno(datafile), buffer.get(), [&](const datafile_entry& entry) {
        for_each_word(entry.keyword_part, [&](std::string_view keyword) {
            if (equal_ignoring_case(keyword, word)) on_answer(entry.answer);
        });
    });
}

line_candidates collect_candidates_word_by_word(std::FILE* datafile, std::string_view line) {
    line_candidates candidates = start_line_candidates();
    candidate_index by_text;
    for_each_word(line, [&](std::string_view word) {
        lookup_word(datafile, word,
                    [&](std::string_view answer) { add_candidate(candidates, by_text, answer); });
    });
    return candidates;
}
