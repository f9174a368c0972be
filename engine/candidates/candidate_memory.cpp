#include "candidate_memory.h"

#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;
// What a line takes from the heap before its reservation: the pages that the lines before
// it left resident serve small lines without a fault, and a huge page (zeroed whole as it is
// first touched, 0.1 to 0.3 ms here, where its 512 small pages fault in about 1 ms) pays
// only for a line that goes on to fill a good share of it.
constexpr std::size_t HEAP_SHARE = std::size_t{1} << 20;
// Smaller datafiles are scanned on one thread at their start-up cost, and few of their lines
// outgrow the heap's share.
constexpr off_t RESERVED_FROM_FILE_SIZE = off_t{4} << 20;
// On more threads the huge pages do not pay: the threads take their blocks side by side
// and so all touch each new huge page at about the same time, and each of them waits for a
// whole page to be zeroed (100,000 answers on fifteen threads took 1.2 times as long); the
// heap also reuses, for the merge, the tables that the threads' indexes gave up.
constexpr std::size_t RESERVED_UP_TO_THREADS = 2;
// Address space only, until a page is touched; a line that outgrows it takes the rest from
// the heap.
constexpr std::size_t LARGEST_RESERVATION = std::size_t{1} << 30;

// Under a limit, the reservation would take a share of what the heap may need.
bool address_space_limited() {
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit limit{};
        if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) return true;
    }
    return false;
}

void reserve(candidate_memory& memory, std::size_t bytes) {
    const std::size_t mapped = bytes + HUGE_PAGE;  // room to start on a huge page
    void* const at = mmap(nullptr, mapped, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (at == MAP_FAILED) return;  // the heap serves the whole line
    const auto start = reinterpret_cast<std::uintptr_t>(at);
    memory.mapping = at;
    memory.mapping_bytes = mapped;
    memory.reserved = reinterpret_cast<char*>((start + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1));
    memory.reserved_bytes = bytes;
#if defined(MADV_HUGEPAGE)
    madvise(memory.reserved, bytes, MADV_HUGEPAGE);  // refused, it has small pages as the heap
#endif
}

}  // namespace

candidate_memory::~candidate_memory() {
    if (mapping) munmap(mapping, mapping_bytes);
}

std::unique_ptr<candidate_memory> make_candidate_memory(off_t file_size, std::size_t threads) {
    auto memory = std::make_unique<candidate_memory>();
    if (file_size < RESERVED_FROM_FILE_SIZE || threads > RESERVED_UP_TO_THREADS ||
        address_space_limited()) {
        return memory;
    }
    const std::size_t wanted =
        std::min(LARGEST_RESERVATION, 2 * static_cast<std::size_t>(file_size));
    memory->to_reserve = (wanted + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    return memory;
}

void* take_candidate_memory(candidate_memory* memory, std::size_t bytes, bool zeroed,
                            candidate_block_release& release) {
    bytes = (bytes + 63) & ~std::size_t{63};  // each block on cache lines of its own
    if (memory && memory->to_reserve != 0 &&
        memory->handed_out.fetch_add(bytes, std::memory_order_relaxed) >= HEAP_SHARE) {
        std::call_once(memory->reserving, [&] { reserve(*memory, memory->to_reserve); });
        const std::size_t at = memory->bumped.fetch_add(bytes, std::memory_order_relaxed);
        if (memory->reserved && at + bytes <= memory->reserved_bytes) {
            release.on_heap = false;
            return memory->reserved + at;
        }
    }
    release.on_heap = true;
    return zeroed ? std::calloc(1, bytes) : std::malloc(bytes);
}
