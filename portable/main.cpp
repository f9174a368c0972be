// quazzle-portable: the conversation on standard input and standard output.
#include "portable_program.h"

int main(int argc, char** argv) {
    run_portable_program(argc, argv, collect_candidates);
}
