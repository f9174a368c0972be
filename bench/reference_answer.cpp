// quazzle-portable-reference: the portable program in every byte except that it answers word
// by word, one scan of the datafile per word. Only the benchmarks use it, as the
// whole-process reference.
#include "part_threads.h"
#include "portable_program.h"
#include "word_by_word.h"

int main(int argc, char** argv) {
    use_one_memory_arena();  // as quazzle-portable does
    run_portable_program(argc, argv, collect_candidates_word_by_word);
}
