// Deterministic datafiles for benchmarks: entries of about 100 bytes drawn from an English-
// like vocabulary whose words follow a Zipf law, as a datafile stocked by hand would.
#pragma once

#include <cstddef>
#include <cstdio>

// A line of 10 words that every benchmark answers: words of middling frequency, so that a
// large datafile gives a few thousand matches, as an ordinary typed line would.
inline constexpr const char* BENCH_LINE = "please tell me about your garden and the travel plans\n";

// A word that occurs in no generated entry except the ones made to match it.
inline constexpr const char* EVERYBODY_WORD = "everybody";

struct datafile_recipe {
    std::size_t bytes = 0;             // of ordinary entries, at least
    std::size_t distinct_matches = 0;  // entries with EVERYBODY_WORD, each its own answer
    unsigned seed = 1;
};

// Writes the datafile to `out`: ordinary entries, with the EVERYBODY_WORD entries spread
// evenly among them (with `bytes` 0, the file holds only those).
void write_datafile(std::FILE* out, const datafile_recipe& recipe);
