// Collecting the candidates of a typed line: in one pass over the datafile, cut into parts
// scanned side by side on threads of their own for a large file, the parts' candidates
// merged. It gives what word-by-word lookup (word_by_word.h), the plain model the one pass
// is checked against, gives.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string_view>

#include "line_candidates.h"

// A way of collecting the candidates of a line without its line end from the datafile
// behind a stream. answer_line takes one. May throw std::bad_alloc.
using candidate_collector = line_candidates (*)(std::FILE* datafile, std::string_view line);

// The one pass: gives exactly what collect_candidates_word_by_word (word_by_word.h) gives
// (same texts and hits, and the same report order). A large datafile is scanned in parts
// side by side (datafile_parts.h).
line_candidates collect_candidates(std::FILE* datafile, std::string_view line);

// How the parts of a datafile are scanned: side by side, each on a thread of its own, or
// one after another on the calling thread (for the fuzzer, which runs thousands of lines
// a second and gains nothing from threads).
enum class part_scanning { side_by_side, one_after_another };

// collect_candidates with the datafile in `parts` parts (1 to MAX_DATAFILE_PARTS), whatever
// its size: the tests split small files this way.
line_candidates collect_candidates_in_parts(std::FILE* datafile, std::string_view line,
                                            std::size_t parts,
                                            part_scanning how = part_scanning::side_by_side);

// collect_candidates of a datafile whose size was taken as `size` before the line, as though
// it had changed since: the tests shorten a file between the two.
line_candidates collect_candidates_of_size(std::FILE* datafile, std::string_view line, off_t size);
