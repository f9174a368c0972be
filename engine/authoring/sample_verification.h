// --verify: sample lines with the answers expected for them, each answered as the
// conversation answers it and judged: the expected answer wins outright, only ties, or
// loses. A samples file holds lines of "typed line|expected answer"; further "|" give
// further answers that are as good (an answer never holds one); "#" starts a comment line.
#pragma once

#include <string>

// Verifies the samples of the file `samples` against the datafile `datafile`, on standard
// output. Returns the exit status: 0 when every sample wins, 1 when one does not, a line is
// no sample, or a file could not be read (said on standard error after `program`).
int verify_samples(const char* program, const std::string& samples, const std::string& datafile);
