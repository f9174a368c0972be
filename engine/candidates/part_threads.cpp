#include "part_threads.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

// Enough for the scan, whose largest frame holds a few thousand reports, many times over
// (the sanitizers' builds need more than the plain one). Only the pages a thread touches
// take memory.
constexpr std::size_t STACK_BYTES = std::size_t{1} << 20;

// The stacks, each above a guard page that stops an overflow: thread i's mapped as a scan
// first needs a thread i, before any of its threads starts, and kept, so that a line on a
// small file maps only the few it uses. Null where one could not be mapped: that
// thread then gets a stack of the usual kind.
std::array<char*, MAX_PART_THREADS> stacks{};

void map_stack(std::size_t i) {
    if (stacks[i]) return;
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* mapped = mmap(nullptr, page + STACK_BYTES, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (mapped == MAP_FAILED) return;
    if (mprotect(mapped, page, PROT_NONE) != 0) {
        munmap(mapped, page + STACK_BYTES);
        return;
    }
    stacks[i] = static_cast<char*>(mapped) + page;
}

// How far the heap grows at a time while the threads scan. The scanning threads allocate
// rarely (a list or a text chunk that grows), but all from one arena (use_one_memory_arena),
// whose heap grows 16 MiB at a time (address space only, until a page is used): grown
// 128 KiB at a time, the threads waited for it to grow about as long as they scanned. Under
// a limit of the address space or the data segment, a step of 16 MiB would fail where the
// line needs far less: the step is then a small share of the limit.
int heap_step() {
    constexpr rlim_t LARGEST = rlim_t{16} << 20;
    constexpr rlim_t SMALLEST = rlim_t{128} << 10;
    rlim_t step = LARGEST;
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit limit{};
        if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
            step = std::min(step, std::max(SMALLEST, limit.rlim_cur / 64));
        }
    }
    return static_cast<int>(step);
}

void* run_part_thread(void* argument) {
    const part_threads::thread& self = *static_cast<const part_threads::thread*>(argument);
    self.owner->run(self.owner->work, self.number);
    return nullptr;
}

}  // namespace

void use_one_memory_arena() {
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_TOP_PAD, heap_step());
#endif
}

void give_back_free_memory() {
#if defined(__GLIBC__)
    // The working set, what an ordinary line needs, is kept at the top of the heap, so that
    // the next line neither grows the heap nor faults pages in again: trimming after every
    // line made 500 lines on a 1 MB datafile take 10% longer. Asking costs a walk over the
    // arena's free chunks, a few microseconds.
    constexpr std::size_t WORKING_SET = std::size_t{2} << 20;
    if (mallinfo2().fordblks > 2 * WORKING_SET) malloc_trim(WORKING_SET);
#endif
}

void start_each_part_thread(part_threads& threads, std::size_t count) {
    // Before any of them starts: the stacks of threads 0 to count - 1 not mapped yet.
    for (std::size_t i = 0; i < count && i < MAX_PART_THREADS; ++i)
        map_stack(i);
    // The threads start with the signals sent to the program blocked, so that one (a
    // resize, an interrupt) reaches the thread that waits for the user, as before they ran.
    // The signals of a fault stay open: blocked, a fault would end the program without the
    // handler that gives the terminal back.
    sigset_t sent, before;
    sigfillset(&sent);
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS})
        sigdelset(&sent, fault);
    pthread_sigmask(SIG_SETMASK, &sent, &before);
    for (std::size_t i = 0; i < count && i < MAX_PART_THREADS; ++i) {
        part_threads::thread& t = threads.threads[i];
        t = {&threads, i, {}, false};
        pthread_attr_t attributes;
        if (pthread_attr_init(&attributes) != 0) continue;
        if (stacks[i]) pthread_attr_setstack(&attributes, stacks[i], STACK_BYTES);
        t.started = pthread_create(&t.handle, &attributes, run_part_thread, &t) == 0;
        pthread_attr_destroy(&attributes);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void release_part_thread_stacks() {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    for (char*& stack : stacks) {
        if (stack) munmap(stack - page, page + STACK_BYTES);
        stack = nullptr;
    }
}

void join_part_threads(part_threads& threads) {
    for (part_threads::thread& t : threads.threads) {
        if (t.started) pthread_join(t.handle, nullptr);
        t.started = false;
    }
}
