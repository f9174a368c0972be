// The datafile mapped into memory for one line, so that the scan reads the file's pages in
// place instead of copying them into a buffer. The file's pages are followed by a page of
// line ends, so that the scan may read past the file's last byte. Another program may
// shorten the file while a line is scanned: a page past its new end then faults (SIGBUS),
// and the handler installed here maps line ends in its place, notes that the file shrank,
// and lets the scan run on; the line is then scanned again by reads, which answer from what
// the file holds now. A fault anywhere else goes on to the handler that was there before.
#pragma once

#include <sys/types.h>

#include <ctime>

#include <cstddef>

// How the lines read the datafile: mapped when it is large enough for the mapping to pay
// (`by_size`), always mapped, or always by pread. Chosen at start-up from the environment
// variable QUAZZLE_READ ("map" or "pread"; unset: by size), so that the readers can be
// compared outside the tests; the tests set it with use_datafile_reading.
enum class datafile_reading { by_size, mapped, pread };
void use_datafile_reading(datafile_reading reading);
datafile_reading datafile_reading_in_use();

// Below this size a file is read, not mapped, by_size: mapping and unmapping it takes a few
// system calls and page faults more than the reads it saves.
inline constexpr off_t MIN_MAPPED_DATAFILE_BYTES = off_t{256} << 10;
// Nor is a file mapped, by_size, that more threads than this scan: on fifteen, the page
// faults of the mapping and its unmapping took as long as the copies they saved or longer
// (the 100 MB line 0.99 to 1.14x the time of the reads, side by side, also with the pages
// populated ahead or given back by each thread), where on one processor the mapping took
// 0.81 to 0.93x and on two 0.83 to 0.99x.
inline constexpr std::size_t MAX_MAPPED_SCAN_THREADS = 2;

// The mapping starts at a multiple of this, the size of the processor's large pages: where
// the system's cache holds the file in pages that large (a file written in large pieces, or
// read from the disk through the mapping, which asks for them), each is then mapped by one
// entry, at one fault, and given back at once, instead of 512 entries at about 32 faults.
inline constexpr std::size_t DATAFILE_MAPPING_ALIGNMENT = std::size_t{2} << 20;

// One line's view of the datafile: its first `size` bytes at `bytes`, readable for at least
// a page past them. Empty (`bytes` null) when the file is read instead.
struct datafile_mapping {
    const char* bytes = nullptr;
    off_t size = 0;
    std::size_t length = 0;  // of the whole mapping, the page of line ends included
    int fd = -1;
    struct timespec changed {};  // the file's change time when it was mapped
};

// The system's page size, the unit of a mapping.
std::size_t datafile_page_size();

// Maps the first `size` bytes of the file behind `fd` for a line to be scanned on
// `threads` threads, when the reading in use and the file allow it; otherwise (a mapping of the
// file refused, no address space for it, an empty file, another line's mapping still in use) the
// mapping stays empty. Only one mapping is in use at a time.
datafile_mapping map_datafile(int fd, off_t size, std::size_t threads);

// Whether the file may have shrunk under `mapping` since it was made, so that the scan's
// answers cannot be trusted: a page past the file's new end was read, or the file has
// changed at all (shortened within a page and grown again, the page's end was read as the
// zeros the cut left, and no page faulted).
bool datafile_mapping_shrank(const datafile_mapping& mapping);

// How many times the handler has mapped line ends over pages past the end of a shortened file
// since the program started: the tests tell by it that their race was run.
std::size_t shortened_file_faults();

// Gives the mapping back, once no thread reads it any more.
void unmap_datafile(datafile_mapping& mapping);
