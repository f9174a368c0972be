// Collecting the candidates of a typed line: in one pass over the datafile, cut into parts
// scanned side by side on threads of their own for a large file, the parts' candidates
// merged, giving what word-by-word lookup (word_by_word.h), the plain model the one pass is
// checked against, gives.
#pragma once

#include <cstddef>
#include <string_view>

// A way of filling `candidates` for a line without its line end. answer_line takes one.
using candidate_collector = void (*)(std::string_view line);

// The one pass: gives exactly what collect_candidates_word_by_word (word_by_word.h) gives
// (same texts and hits, and the same order once order_candidates has put them in it). A
// large datafile is scanned in parts side by side (datafile_parts.h).
void collect_candidates(std::string_view line);

// How the parts of a datafile are scanned: side by side, each on a thread of its own, or
// one after another on the calling thread (for the fuzzer, which runs thousands of lines
// a second and gains nothing from threads).
enum class part_scanning { side_by_side, one_after_another };

// collect_candidates with the datafile in `parts` parts (1 to MAX_DATAFILE_PARTS), whatever
// its size: the tests split small files this way.
void collect_candidates_in_parts(std::string_view line, std::size_t parts,
                                 part_scanning how = part_scanning::side_by_side);
