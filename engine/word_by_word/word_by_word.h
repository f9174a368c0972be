// Answering word by word: every word occurrence of a line looked up on its own, one scan of
// the whole datafile each, entry by entry through the plain word splitter. It is the model
// that the one pass (candidate_collection.cpp) must give exactly, which the equivalence test,
// the fuzzer and the benchmarks compare with; no program answers this way.
#pragma once

#include <cstdio>
#include <functional>
#include <string_view>

#include "line_candidates.h"

// Scans the whole datafile behind `datafile` and calls on_answer(answer) with the entry's
// answer once for every keyword equal to `word` without regard to case, in file order. Each
// call reads through a buffer of its own. May throw std::bad_alloc.
void lookup_word(std::FILE* datafile, std::string_view word,
                 const std::function<void(std::string_view answer)>& on_answer);

// The candidates of a line without its line end, from looking up every word occurrence with
// lookup_word: the reference for collect_candidates. May throw std::bad_alloc.
line_candidates collect_candidates_word_by_word(std::FILE* datafile, std::string_view line);
