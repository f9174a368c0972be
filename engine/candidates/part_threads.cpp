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

// Once, before the first thread starts: the stacks, and one memory arena for all threads.
// The scanning threads allocate rarely (a list or a text chunk that grows); an arena of
// their own would be mapped, and partly unmapped again, as each first allocates, which
// stalls the threads already scanning, and each would keep memory of its own. The one
// arena's heap grows 16 MiB at a time (address space only, until a page is used): grown
// 128 KiB at a time, the threads waited for it to grow about as long as they scanned.
void prepare_threads() {
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_TOP_PAD, 16 << 20);
#endif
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

void start_each_part_thread(part_threads& threads, std::size_t count) {
    prepare_threads();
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
