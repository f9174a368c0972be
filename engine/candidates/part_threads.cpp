#include "part_threads.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace {

// Enough for the scan, whose largest frame holds a few thousand reports, many times over
// (the sanitizers' builds need more than the plain one). Only the pages a thread touches
// take memory.
constexpr std::size_t STACK_BYTES = std::size_t{1} << 20;

// The stacks, each above a guard page that stops an overflow: mapped when the first thread
// starts, while no other runs, and never unmapped. Null when they cannot be mapped: the
// threads then get stacks of the usual kind.
char* stacks = nullptr;
std::size_t stack_stride = 0;  // a stack and its guard page

// Once, before the first thread starts: the stacks.
void map_stacks() {
    static bool mapped_once = false;
    if (mapped_once) return;
    mapped_once = true;
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    stack_stride = page + STACK_BYTES;
    void* mapped = mmap(nullptr, stack_stride * MAX_PART_THREADS, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (mapped == MAP_FAILED) return;
    char* const base = static_cast<char*>(mapped);
    for (std::size_t i = 0; i < MAX_PART_THREADS; ++i) {
        if (mprotect(base + i * stack_stride, page, PROT_NONE) != 0) {
            munmap(mapped, stack_stride * MAX_PART_THREADS);
            return;
        }
    }
    stacks = base;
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
    mallopt(M_TOP_PAD, 16 << 20);
#endif
}

void start_each_part_thread(part_threads& threads, std::size_t count) {
    map_stacks();
    // The threads start with every signal blocked, so that a signal for the program (a
    // resize, an interrupt) reaches the thread that waits for the user, as before they ran.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    for (std::size_t i = 0; i < count && i < MAX_PART_THREADS; ++i) {
        part_threads::thread& t = threads.threads[i];
        t = {&threads, i, {}, false};
        pthread_attr_t attributes;
        if (pthread_attr_init(&attributes) != 0) continue;
        if (stacks) {
            pthread_attr_setstack(
                &attributes, stacks + i * stack_stride + (stack_stride - STACK_BYTES), STACK_BYTES);
        }
        t.started = pthread_create(&t.handle, &attributes, run_part_thread, &t) == 0;
        pthread_attr_destroy(&attributes);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void join_part_threads(part_threads& threads) {
    for (part_threads::thread& t : threads.threads) {
        if (t.started) pthread_join(t.handle, nullptr);
        t.started = false;
    }
}
