// The portable program from its command line to its end, answering each line with
// `collect`: main.cpp runs it with the one pass, the benchmarks' reference program
// (bench/reference_answer.cpp) word by word.
#pragma once

#include "candidate_collection.h"

[[noreturn]] void run_portable_program(int argc, char** argv, candidate_collector collect);
