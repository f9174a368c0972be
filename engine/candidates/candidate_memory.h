// The memory of one line's candidates: their lists' chunks, their texts' chunks and their
// indexes' large tables. A line's first megabyte of them comes from the heap, whose pages
// the lines before left resident; past that, a line on one or two threads takes them from
// one reservation of address space backed by huge pages (each block taken by one atomic add,
// as both threads may take at once), given back whole when the line's candidates go. A
// line of 100,000 distinct answers takes about 9 MiB, which in pages of 4 KiB faulted
// 2,250 times, about a sixth of the line on one processor.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>

struct candidate_memory {
    // How much to reserve once the line has taken the heap's share; 0: all from the heap.
    std::size_t to_reserve = 0;
    std::once_flag reserving;  // the reservation is made by the first block past the share
    char* reserved = nullptr;  // aligned to a huge page; null: all from the heap
    std::size_t reserved_bytes = 0;
    void* mapping = nullptr;  // what to unmap: the reservation with its alignment slack
    std::size_t mapping_bytes = 0;
    std::atomic<std::size_t> handed_out{0};  // from the heap and the reservation
    std::atomic<std::size_t> bumped{0};      // of the reservation

    candidate_memory() = default;
    candidate_memory(const candidate_memory&) = delete;
    candidate_memory& operator=(const candidate_memory&) = delete;
    ~candidate_memory();
};

// How a block of candidate memory is given back: to the heap, or with the whole reservation.
struct candidate_block_release {
    bool on_heap = true;
    void operator()(void* block) const {
        if (on_heap) std::free(block);
    }
};
template <class T>
using candidate_block = std::unique_ptr<T[], candidate_block_release>;

// The memory of a line over a datafile of `file_size` bytes on `threads` threads: with a
// reservation to come where the line may outgrow the heap's share, else none. Reserves
// nothing yet. May throw std::bad_alloc.
std::unique_ptr<candidate_memory> make_candidate_memory(off_t file_size, std::size_t threads);

// A block of `bytes` from `memory`, or from the heap when `memory` is
// null, holds less than that share or is used up; zeroed when `zeroed` (the reservation's
// pages come zero). Null when there is no memory. Safe to call from several threads.
void* take_candidate_memory(candidate_memory* memory, std::size_t bytes, bool zeroed,
                            candidate_block_release& release);

// take_candidate_memory for `count` values of T, or std::bad_alloc.
template <class T>
candidate_block<T> take_candidate_block(candidate_memory* memory, std::size_t count,
                                        bool zeroed = false) {
    candidate_block_release release;
    void* const block = take_candidate_memory(memory, count * sizeof(T), zeroed, release);
    if (!block) throw std::bad_alloc();
    return candidate_block<T>(static_cast<T*>(block), release);
}
