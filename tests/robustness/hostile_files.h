// The files of hostile cases: what a directory holds before and after a run, FIFOs, and
// random bytes for a datafile.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>

// Every path under `directory`: regular files with their bytes, other kinds by a mark.
using directory_contents = std::map<std::string, std::string>;
directory_contents snapshot(const std::filesystem::path& directory);

// Fails the running test for every file that changed, appeared or is gone, without
// printing whole files, which may be megabytes long.
void expect_same_files(const directory_contents& got, const directory_contents& expected);

void make_fifo(const std::filesystem::path& path);

// The same bytes in every run.
std::string random_bytes(std::size_t size);
