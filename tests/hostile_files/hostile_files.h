// The files of hostile cases: what a directory holds before and after a run, FIFOs, and
// random bytes for a datafile.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>

#include "child_launch.h"  // UNPRIVILEGED

// Every path under `directory`: regular files with their bytes, other kinds by a mark.
using directory_contents = std::map<std::string, std::string>;
directory_contents snapshot(const std::filesystem::path& directory);

// Fails the running test for every file that changed, appeared or is gone, without
// printing whole files, which may be megabytes long.
void expect_same_files(const directory_contents& got, const directory_contents& expected);

void make_fifo(const std::filesystem::path& path);

// The same bytes in every run.
std::string random_bytes(std::size_t size);

// Whether a child can become the unprivileged user (not in every container).
bool can_become_unprivileged();

// Gives the directory and everything in it to `user`, keeping the modes.
void hand_over(const std::filesystem::path& directory, uid_t user);

// A copy of `program` in `directory` that anybody can run: the program itself may lie in a
// directory the unprivileged user cannot enter.
std::string program_copy_for(const std::string& program, const std::filesystem::path& directory);
