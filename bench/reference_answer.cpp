// Linked with the portable program's own sources, this makes quazzle-portable-reference:
// the same program in every byte except that it answers word by word, one scan of the
// datafile per word. Only the benchmarks use it, as the whole-process reference.
#include "answering.h"

namespace {

// Runs before main; collect_line_candidates is constant-initialised, so this wins.
const bool answers_word_by_word = [] {
    collect_line_candidates = collect_candidates_word_by_word;
    return true;
}();

}  // namespace
