// Merging the candidate lists of threads that scanned parts of a datafile side by side.
// Each thread's list holds each answer once; the same answer may be in several lists. Once
// every thread has scanned, each puts its list in the order of the merge's buckets of
// answer hashes, then merges one bucket over all the lists (an answer found by several
// threads lives on in one list, the others' copies left with no hits), then finishes its
// own list for the line: its ties counted and sorted by pieces (tie_census.h). The lists,
// and the arenas of their texts as they are, are then the line's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "adding_candidates.h"
#include "line_candidates.h"
#include "part_threads.h"
#include "tie_census.h"

// What one thread's scanning gives, kept apart from the other threads scanning at the same
// time: they share only the line's words, which nobody changes while they run.
struct thread_scan {
    candidate_list found;  // the answers of the parts it scanned, each once
    candidate_texts texts;
    candidate_index by_text;
    // Once scanned, `found` is in the order of the buckets that merge it: bucket b's from
    // bucket_starts[b] to bucket_starts[b + 1].
    std::array<std::size_t, MAX_PART_THREADS + 1> bucket_starts{};
    // As the thread merges its bucket: the ties among the candidates it kept.
    tie_census bucket_ties;
    // Once every bucket is merged: the ties of its own list by pieces.
    ties_by_piece ties;
    bool out_of_memory = false;
};

using thread_scans = std::array<thread_scan, MAX_PART_THREADS>;

// Makes the list, texts and index of `scan` take their memory from `memory`.
inline void take_memory_from(candidate_memory* memory, thread_scan& scan) {
    scan.found.memory = memory;
    scan.texts.memory = memory;
    scan.by_text.memory = memory;
}

// Puts the thread's candidates in the order of their buckets, in place (each goes straight
// to the next free place of its bucket), so that each bucket's merge reads only its own.
void sort_by_bucket(thread_scan& scan, std::size_t buckets);

// Merges the candidates of one bucket of hashes over the lists of all threads: an answer
// found by several threads keeps the candidate of the first, which takes the others' hits
// and the earliest first report; the others are left with no hits. Each answer lies in one
// bucket, so the buckets are merged side by side without touching each other's candidates.
void merge_bucket(thread_scans& scans, std::size_t threads, std::size_t bucket);

// What is worked out once every bucket is merged: the line's ties.
struct after_merge {
    counted_ties ties;
    bool out_of_memory = false;
};

// Works out `merged` once every bucket is merged (on one thread, while the others wait).
void sum_up_merge(after_merge& merged, thread_scans& scans, std::size_t threads) noexcept;

// Counts and sorts the ties of a thread's list by pieces. Its candidates are only read: a
// write would take each of their cache lines back from the threads that merged them (the
// texts' starts shifted here once, the step took five times as long).
void finish_list(const after_merge& merged, thread_scan& scan);

// The finished lists of all threads, with their texts and ties, as the line's candidates,
// once none of them ran out of memory. May throw std::bad_alloc, and then takes nothing.
line_candidates merged_candidates(thread_scans& scans, std::size_t threads, after_merge& merged);
