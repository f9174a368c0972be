// quazzle-portable: the conversation on standard input and standard output.
#include "part_threads.h"
#include "portable_program.h"

int main(int argc, char** argv) {
    use_one_memory_arena();
    run_portable_program(argc, argv, collect_candidates);
}
