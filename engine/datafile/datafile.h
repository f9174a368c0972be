// The datafile: lines of "answer|keywords", read for every typed line, appended to by /new.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

inline constexpr std::size_t ANSWER_LIMIT = 255;        // bytes of an answer that count
inline constexpr std::size_t KEYWORD_PART_LIMIT = 254;  // bytes of a keyword part that count

// The cuts, the one definition every reader of the datafile uses: of an over-long answer or
// keyword part only the first bytes count; the rest is passed over.
constexpr std::string_view cut_answer(std::string_view answer) {
    return answer.substr(0, ANSWER_LIMIT);
}
constexpr std::string_view cut_keyword_part(std::string_view keyword_part) {
    return keyword_part.substr(0, KEYWORD_PART_LIMIT);
}
// Where the counted keyword part ends in a text whose line has its "|" at `bar`.
constexpr std::size_t keyword_part_end(std::size_t bar) {
    return bar + 1 + KEYWORD_PART_LIMIT;
}

// Closes a datafile's stream when the datafile goes.
struct close_stream {
    void operator()(std::FILE* stream) const { std::fclose(stream); }
};

// The datafile in use: its stream, open for reading and appending, and the name it was
// opened by. An empty name has nothing to follow (follow_datafile_name leaves it alone).
struct datafile_in_use {
    std::unique_ptr<std::FILE, close_stream> stream;
    std::string name;
};

// Opens `name` for reading and appending, creating it empty if absent; never truncates.
// Only a regular file (or a link to one) is accepted, and opening never blocks.
// Returns null when the file cannot be opened; writes no message.
std::FILE* open_datafile(const char* name);

// Makes `stream`, opened by `name`, the datafile, closing the one before.
void replace_datafile(datafile_in_use& datafile, std::FILE* stream, std::string_view name);

// The datafile is found by its name each time it is used: when the name now refers to
// another file than the one open (an editor saved it by renaming a new file over it), or
// to none (it was deleted), the name is opened again by open_datafile's rules, a missing
// file being created. Returns false when that fails; the open stream then stays in use.
bool follow_datafile_name(datafile_in_use& datafile);

// Makes a write past the file-size limit (RLIMIT_FSIZE) fail with EFBIG instead of ending
// the program by SIGXFSZ, so that /new reports the failed append and the program goes on.
// The signal is caught by a handler that does nothing rather than ignored, so that
// programs started from this one (the /system shell) still get its default action.
void ignore_file_size_signal();

// Outcome of appending one entry to a datafile.
enum class append_result { ok, failed };

// Appends "answer|keyword_part\n" to the datafile behind `stream` in one write, preceded by
// "\n" when the file does not end with one. On a failed or short write the partial entry
// is cut off again, so the file is as it was.
append_result append_entry(std::FILE* stream, std::string_view answer,
                           std::string_view keyword_part);
