// The datafile: lines of "answer|keywords", read for every typed line, appended to by /new.
#pragma once

#include <cstdio>
#include <string_view>

inline constexpr std::size_t ANSWER_LIMIT = 255;        // bytes of an answer that count
inline constexpr std::size_t KEYWORD_PART_LIMIT = 254;  // bytes of a keyword part that count

// The one open datafile, opened for reading and appending. Owned by the engine: opened at
// start-up by the front end, replaced by /file, closed by shutdown.
extern std::FILE* datafile_stream;

// Opens `name` for reading and appending, creating it empty if absent; never truncates.
// Only a regular file (or a link to one) is accepted, and opening never blocks.
// Returns null when the file cannot be opened; writes no message.
std::FILE* open_datafile(const char* name);

// Receives the answer of one matching keyword.
using answer_sink = void (*)(std::string_view answer);

// Scans the whole datafile and calls `sink` with the entry's answer once for every keyword
// equal to `word` without regard to case, in file order.
void lookup_word(std::string_view word, answer_sink sink);

// Outcome of appending one entry to a datafile.
enum class append_result { ok, failed };

// Appends "answer|keyword_part\n" to the datafile behind `stream` in one write, preceded by
// "\n" when the file does not end with one. On a failed or short write the partial entry
// is cut off again, so the file is as it was.
append_result append_entry(std::FILE* stream, std::string_view answer,
                           std::string_view keyword_part);

// The teaching dialogue of /new: asks for keywords and an answer and appends the entry.
void teach_entry();
