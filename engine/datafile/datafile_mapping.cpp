#include "datafile_mapping.h"

#include <errno.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Once at start-up: the reading that QUAZZLE_READ names; otherwise by size, and a line on
// standard error says why the one named is not used.
datafile_reading reading_in_use = [] {
    const char* const named = std::getenv("QUAZZLE_READ");
    if (!named || !*named) return datafile_reading::by_size;
    if (std::strcmp(named, "map") == 0) return datafile_reading::mapped;
    if (std::strcmp(named, "pread") == 0) return datafile_reading::pread;
    std::fprintf(stderr,
                 "%s: QUAZZLE_READ=%s: no such reading (map, pread); the file is "
                 "mapped by its size\n",
                 program_invocation_short_name, named);
    return datafile_reading::by_size;
}();

// The mapping in use, for the fault handler, which runs on whichever scanning thread read a
// page past the file's end: its file pages [begin, end), set while a line scans them, and
// whether one of them faulted. `mapping_taken` lets one line at a time have a mapping.
std::atomic<char*> mapped_begin{nullptr};
std::atomic<char*> mapped_end{nullptr};
std::atomic<bool> mapped_file_shrank{false};
std::atomic<std::size_t> line_ends_mapped{0};
std::atomic<bool> mapping_taken{false};
// The SIGBUS action that was in place when the handler was put in, for the handler to hand
// on the faults that are not its own.
struct sigaction action_before_ours;

// A fault that is not the mapping's: the action before ours is put back, and the signal
// comes again to it, as if ours had never been there: a fault of the processor by the same
// instruction once the handler returns, a signal sent by a program sent once more (it
// waits, blocked, until the handler returns). The next mapping puts ours back in.
void hand_on(int number, const siginfo_t* info) {
    sigaction(number, &action_before_ours, nullptr);
    if (info->si_code <= 0) raise(number);
}

// What the handler maps over pages past a shortened file's end, and the page after the
// file's pages: line ends, not zeros. The block scan follows a word to the line end that it
// found in the run it scans; a run whose bytes change under it must still end its words
// within the page. A block of them at a time, so that a large file cut short faults about
// as often as its pages are mapped in, and the blocks do not crowd the address space.
constexpr std::size_t LINE_END_BLOCK = std::size_t{64} << 10;

// Private line ends mapped at `at` for `length` bytes (a whole number of pages). They are
// written elsewhere and then moved into place whole: another scanning thread may be reading
// at `at`, and must never see the block half written.
bool map_line_ends(char* at, std::size_t length) {
    void* const made =
        mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (made == MAP_FAILED) return false;
    std::memset(made, '\n', length);
    if (mremap(made, length, length, MREMAP_MAYMOVE | MREMAP_FIXED, at) == MAP_FAILED) {
        munmap(made, length);
        return false;
    }
    return true;
}

// A read of a page past the end of a file that has shrunk: line ends are mapped from that
// page on, and the scan reads on to its end; the line is then scanned again.
void on_bus_error(int number, siginfo_t* info, void*) {
    const int saved_errno = errno;
    char* const begin = mapped_begin.load(std::memory_order_acquire);
    char* const end = mapped_end.load(std::memory_order_acquire);
    char* const at = static_cast<char*>(info->si_addr);
    if (info->si_code == BUS_ADRERR && begin && at >= begin && at < end) {
        const std::size_t page = datafile_page_size();
        char* const from = begin + static_cast<std::size_t>(at - begin) / page * page;
        const std::size_t rest = static_cast<std::size_t>(end - from);
        // Larger blocks in a large file: a few thousand at most.
        const std::size_t block = std::max(LINE_END_BLOCK, rest / 4096 / page * page);
        if (map_line_ends(from, std::min(block, rest))) {
            mapped_file_shrank.store(true, std::memory_order_relaxed);
            line_ends_mapped.fetch_add(1, std::memory_order_relaxed);
            errno = saved_errno;
            return;
        }
    }
    hand_on(number, info);
    errno = saved_errno;
}

// Puts the handler in unless it is in place; the action it replaces is kept for the faults
// that are not its own, whether that action was set before the first mapping or after it.
bool install_bus_error_handler() {
    struct sigaction now {};
    if (sigaction(SIGBUS, nullptr, &now) != 0) return false;
    if ((now.sa_flags & SA_SIGINFO) && now.sa_sigaction == on_bus_error) return true;
    action_before_ours = now;
    struct sigaction ours {};
    ours.sa_sigaction = on_bus_error;
    sigemptyset(&ours.sa_mask);
    ours.sa_flags = SA_SIGINFO | SA_RESTART;
    return sigaction(SIGBUS, &ours, nullptr) == 0;
}

bool mapping_wanted(off_t size, std::size_t threads) {
    switch (reading_in_use) {
        case datafile_reading::pread:
            return false;
        case datafile_reading::mapped:
            return size > 0;
        case datafile_reading::by_size:
            break;
    }
    return size >= MIN_MAPPED_DATAFILE_BYTES && threads <= MAX_MAPPED_SCAN_THREADS;
}

// The bytes of the pages that `size` bytes of a file take.
std::size_t whole_pages(off_t size) {
    const std::size_t page = datafile_page_size();
    return (static_cast<std::size_t>(size) + page - 1) / page * page;
}

// Address space for `length` bytes from a multiple of DATAFILE_MAPPING_ALIGNMENT, or null:
// more is taken, and what lies before and after the aligned part is given back.
char* aligned_room(std::size_t length) {
    constexpr std::size_t ALIGNMENT = DATAFILE_MAPPING_ALIGNMENT;
    void* const room = mmap(nullptr, length + ALIGNMENT, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED) return nullptr;
    const auto from = reinterpret_cast<std::uintptr_t>(room);
    const std::uintptr_t aligned = (from + ALIGNMENT - 1) & ~(ALIGNMENT - 1);
    if (aligned > from) munmap(room, aligned - from);
    if (aligned - from < ALIGNMENT) {
        munmap(reinterpret_cast<char*>(aligned + length), ALIGNMENT - (aligned - from));
    }
    return reinterpret_cast<char*>(aligned);
}

// The file's pages and a page of line ends after them, or null.
char* map_file_and_line_ends(int fd, off_t size) {
    const std::size_t page = datafile_page_size();
    if (static_cast<std::uint64_t>(size) >
        std::numeric_limits<std::size_t>::max() - 2 * page - DATAFILE_MAPPING_ALIGNMENT) {
        return nullptr;
    }
    const std::size_t file_pages = whole_pages(size);
    char* const bytes = aligned_room(file_pages + page);
    if (!bytes) return nullptr;
    std::memset(bytes + file_pages, '\n', page);
    if (mmap(bytes, static_cast<std::size_t>(size), PROT_READ, MAP_SHARED | MAP_FIXED, fd, 0) ==
        MAP_FAILED) {
        munmap(bytes, file_pages + page);
        return nullptr;
    }
    // A hint: pages the file's cache does not hold yet are read in large ones.
    madvise(bytes, static_cast<std::size_t>(size), MADV_HUGEPAGE);
    return bytes;
}

}  // namespace

std::size_t datafile_page_size() {
    static const auto size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

void use_datafile_reading(datafile_reading reading) {
    reading_in_use = reading;
}

datafile_reading datafile_reading_in_use() {
    return reading_in_use;
}

datafile_mapping map_datafile(int fd, off_t size, std::size_t threads) {
    struct stat status;
    if (!mapping_wanted(size, threads) || fstat(fd, &status) != 0 || mapping_taken.exchange(true)) {
        return {};
    }
    char* const bytes = install_bus_error_handler() ? map_file_and_line_ends(fd, size) : nullptr;
    if (!bytes) {
        mapping_taken.store(false);
        return {};
    }
    const std::size_t file_pages = whole_pages(size);
    mapped_file_shrank.store(false);
    mapped_end.store(bytes + file_pages, std::memory_order_release);
    mapped_begin.store(bytes, std::memory_order_release);
    return {bytes, size, file_pages + datafile_page_size(), fd, status.st_ctim};
}

bool datafile_mapping_shrank(const datafile_mapping& mapping) {
    if (mapped_file_shrank.load()) return true;
    struct stat status;
    return fstat(mapping.fd, &status) != 0 || status.st_size < mapping.size ||
           status.st_ctim.tv_sec != mapping.changed.tv_sec ||
           status.st_ctim.tv_nsec != mapping.changed.tv_nsec;
}

std::size_t shortened_file_faults() {
    return line_ends_mapped.load();
}

void unmap_datafile(datafile_mapping& mapping) {
    if (!mapping.bytes) return;
    mapped_begin.store(nullptr, std::memory_order_release);
    mapped_end.store(nullptr, std::memory_order_release);
    munmap(const_cast<char*>(mapping.bytes), mapping.length);
    mapping = datafile_mapping{};
    mapping_taken.store(false);
}
