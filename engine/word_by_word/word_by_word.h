// Answering word by word: every word occurrence of a line looked up on its own, one scan of
// the whole datafile each, entry by entry through the plain word splitter. It is the model
// that the one pass (candidate_collection.cpp) must give exactly, which the equivalence test,
// the fuzzer and the benchmarks compare with; no program answers this way.
#pragma once

#include <string_view>

// Receives the answer of one matching keyword.
using answer_sink = void (*)(std::string_view answer);

// Scans the whole datafile and calls `sink` with the entry's answer once for every keyword
// equal to `word` without regard to case, in file order. Each call reads through a buffer
// of its own.
void lookup_word(std::string_view word, answer_sink sink);

// Fills `candidates` for a line without its line end by looking up every word occurrence
// with lookup_word: the reference for collect_candidates.
void collect_candidates_word_by_word(std::string_view line);
