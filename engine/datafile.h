// The datafile: lines of "answer|keywords", read for every typed line, appended to by /new.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

inline constexpr std::size_t ANSWER_LIMIT = 255;        // bytes of an answer that count
inline constexpr std::size_t KEYWORD_PART_LIMIT = 254;  // bytes of a keyword part that count

// The one open datafile, opened for reading and appending. Owned by the engine: opened at
// start-up by the front end, replaced by /file, closed by shutdown.
extern std::FILE* datafile_stream;

// The name `datafile_stream` was opened by; set with it. Empty: the stream has no name to
// follow (follow_datafile_name leaves it alone).
extern std::string datafile_name;

// Opens `name` for reading and appending, creating it empty if absent; never truncates.
// Only a regular file (or a link to one) is accepted, and opening never blocks.
// Returns null when the file cannot be opened; writes no message.
std::FILE* open_datafile(const char* name);

// Makes `stream`, opened by `name`, the datafile, closing the one before.
void replace_datafile(std::FILE* stream, std::string_view name);

// The datafile is found by its name each time it is used: when the name now refers to
// another file than the one open (an editor saved it by renaming a new file over it), or
// to none (it was deleted), the name is opened again by open_datafile's rules, a missing
// file being created. Returns false when that fails; `datafile_stream` then stays as it was.
bool follow_datafile_name();

// Makes a write past the file-size limit (RLIMIT_FSIZE) fail with EFBIG instead of ending
// the program by SIGXFSZ, so that /new reports the failed append and the program goes on.
// The signal is caught by a handler that does nothing rather than ignored, so that
// programs started from this one (the /system shell) still get its default action.
void ignore_file_size_signal();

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
