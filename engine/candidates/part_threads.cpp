#include "part_threads.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#ifdef __linux__
#include <linux/futex.h>
#include <sys/syscall.h>
#endif
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>

namespace {

// Enough for the scan, whose largest frame holds a few thousand reports, many times over
// (the sanitizers' builds need more than the plain one). Only the pages a thread touches
// take memory.
constexpr std::size_t STACK_BYTES = std::size_t{1} << 20;

// The stacks, each above a guard page that stops an overflow: thread i's mapped as a line
// first needs a thread i, before it starts, so that a line on a small file maps only the few
// it uses. Null where one could not be mapped: that thread then gets a stack of the usual
// kind.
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

// Sleeping in the kernel while `word` holds `value`, and waking sleepers: the futex itself
// where there is one, so that no thread spins (the library's atomic wait spins and yields
// first).
void wait_while_equal(std::atomic<std::uint32_t>& word, std::uint32_t value) {
    while (word.load(std::memory_order_acquire) == value) {
#ifdef __linux__
        syscall(SYS_futex, &word, FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0);
#else
        word.wait(value, std::memory_order_acquire);
#endif
    }
}

// How long a thread that waits at a step of a line first watches for the step to open before
// it sleeps. The threads of a line reach a step within about one part's scan of each other,
// and a sleeping thread woken here began again 20 to 100 microseconds later (the idle
// processors of this virtual machine halt, and waking one goes through the host): with
// each thread sleeping at once, the steps after the scan of a 10 MB line took 0.2 to 0.3 ms,
// watched first 0.07 to 0.13 ms. Parked threads, between lines, never watch.
constexpr auto STEP_WATCH = std::chrono::microseconds(50);

void pause_briefly() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    __asm__ __volatile__("yield");
#endif
}

// Watches `word` for up to STEP_WATCH while it holds `value`, then sleeps as
// wait_while_equal does.
void watch_then_wait_while_equal(std::atomic<std::uint32_t>& word, std::uint32_t value) {
    const auto until = std::chrono::steady_clock::now() + STEP_WATCH;
    while (word.load(std::memory_order_acquire) == value) {
        for (int i = 0; i < 64; ++i)
            pause_briefly();
        if (std::chrono::steady_clock::now() >= until) break;
    }
    wait_while_equal(word, value);
}

void wake_sleepers(std::atomic<std::uint32_t>& word, int count) {
#ifdef __linux__
    syscall(SYS_futex, &word, FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
#else
    count == 1 ? word.notify_one() : word.notify_all();
#endif
}

// Threads are woken two at a time, and each woken thread wakes two more, so that the waking
// is shared out: a wake takes the waker about 10 microseconds here (a sleeping processor
// is sent an interrupt). Woken one after another by the thread that hands a line out,
// fifteen threads began to scan up to 140 microseconds after the hand-out; woken in a tree,
// the program answering 20 lines on all processors took 0.95 of the time at 10 MB and 0.97
// at 100 MB (a single line: 0.99 and 1.01, within the noise), side by side.
constexpr int WOKEN_BY_EACH = 2;

// One thread of the pool, on a cache line of its own: `go` counts the lines handed to it,
// and it sleeps while it has done them all.
struct pool_thread {
    alignas(64) std::atomic<std::uint32_t> go{0};
    pthread_t handle{};
};

// The pool, kept for the program's life: its threads outlive every line. Only the thread
// that answers lines starts, runs and stops them; what a line hands out is written before
// the threads' `go` is counted up, and read after it.
struct part_pool {
    std::array<pool_thread, MAX_PART_THREADS> threads;
    std::size_t started = 0;  // threads 0 to started - 1 are running
    std::size_t parked = 0;   // threads 0 to parked - 1 are handed the line down the tree
    void (*run)(const void*, std::size_t) = nullptr;
    const void* work = nullptr;
    bool stopping = false;
    alignas(64) std::atomic<std::uint32_t> unfinished{0};  // threads still on the line
};
part_pool pool;

// Hands the line on to the parked threads that thread `number` wakes, in a tree whose roots
// the hand-out wakes: thread i those from WOKEN_BY_EACH * (i + 1) on. Each thread counts up
// its children's `go` itself, once it has the line: counted up by the hand-out, a child
// woken by a thread that had run ahead of the hand-out (the last of the line before, not
// yet asleep) found its `go` not counted yet, slept again, and the line never ended.
void hand_on(std::size_t number) {
    const std::size_t first = WOKEN_BY_EACH * (number + 1);
    for (std::size_t i = first; i < first + WOKEN_BY_EACH && i < pool.parked; ++i) {
        pool.threads[i].go.fetch_add(1, std::memory_order_release);
        wake_sleepers(pool.threads[i].go, 1);
    }
}

void* run_pool_thread(void* argument) {
    const auto number = reinterpret_cast<std::uintptr_t>(argument);
    pool_thread& self = pool.threads[number];
    for (std::uint32_t done = 0;; ++done) {
        wait_while_equal(self.go, done);
        if (pool.stopping) return nullptr;
        hand_on(number);
        pool.run(pool.work, number);
        if (pool.unfinished.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            wake_sleepers(pool.unfinished, 1);
        }
    }
}

// Ends the parked threads and waits for them. At the program's exit as well: the threads
// are parked then (the thread that answers lines is the one that ends the program), and
// ended, they leave nothing behind for a memory checker to call a leak.
void stop_part_threads() {
    // A stopping thread ends as it wakes, without counting down or waking others.
    pool.stopping = true;
    for (std::size_t i = 0; i < pool.started; ++i) {
        pool.threads[i].go.fetch_add(1, std::memory_order_release);
        wake_sleepers(pool.threads[i].go, 1);
    }
    for (std::size_t i = 0; i < pool.started; ++i)
        pthread_join(pool.threads[i].handle, nullptr);
    pool.started = 0;
    pool.stopping = false;
}

// A child that the program forks has none of its threads: it starts its own should it
// answer a line, and its exit waits for none.
void forget_part_threads() {
    pool.started = 0;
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

namespace {

// Maps the stacks of threads `pool.started` to wanted - 1, all before any of them starts,
// so that no thread that already scans waits for the address space's lock.
void map_stacks(std::size_t wanted) {
    static const bool stopped_at_exit = std::atexit(stop_part_threads) == 0 &&
                                        pthread_atfork(nullptr, nullptr, forget_part_threads) == 0;
    (void)stopped_at_exit;
    for (std::size_t i = pool.started; i < wanted; ++i)
        map_stack(i);
}

// Starts threads `pool.started` to wanted - 1, until one cannot be started; a thread
// started `on_the_line` takes the line handed out at once, as it starts.
void start_threads(std::size_t wanted, bool on_the_line) {
    // The signals sent to the program blocked, those of a fault open: blocked, a fault would
    // end the program without the handler that gives the terminal back.
    sigset_t sent, before;
    sigfillset(&sent);
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS})
        sigdelset(&sent, fault);
    pthread_sigmask(SIG_SETMASK, &sent, &before);
    while (pool.started < wanted) {
        const std::size_t i = pool.started;
        pool.threads[i].go.store(on_the_line ? 1 : 0, std::memory_order_release);
        pthread_attr_t attributes;
        if (pthread_attr_init(&attributes) != 0) break;
        if (stacks[i]) pthread_attr_setstack(&attributes, stacks[i], STACK_BYTES);
        const bool started = pthread_create(&pool.threads[i].handle, &attributes, run_pool_thread,
                                            reinterpret_cast<void*>(i)) == 0;
        pthread_attr_destroy(&attributes);
        if (!started) break;
        ++pool.started;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace

std::size_t part_threads_ready(std::size_t wanted) {
    wanted = std::min(wanted, MAX_PART_THREADS);
    if (pool.started < wanted) {
        map_stacks(wanted);
        start_threads(wanted, false);
    }
    return std::min(wanted, pool.started);
}

std::size_t part_threads_running() {
    return pool.started;
}

std::size_t hand_out_to_part_threads(std::size_t count, void (*run)(const void*, std::size_t),
                                     const void* work) {
    count = std::min(count, MAX_PART_THREADS);
    map_stacks(count);
    pool.run = run;
    pool.work = work;
    pool.parked = std::min(count, pool.started);
    pool.unfinished.store(static_cast<std::uint32_t>(count), std::memory_order_relaxed);
    for (std::size_t i = 0; i < WOKEN_BY_EACH && i < pool.parked; ++i) {
        pool.threads[i].go.fetch_add(1, std::memory_order_release);
        wake_sleepers(pool.threads[i].go, 1);
    }
    // The threads this line is the first to need start on it while the others scan: the
    // first of them scans while the next are started.
    start_threads(count, true);
    const std::size_t taking = std::min(count, pool.started);
    if (taking < count) {
        pool.unfinished.fetch_sub(static_cast<std::uint32_t>(count - taking),
                                  std::memory_order_acq_rel);
    }
    return taking;
}

void wait_for_part_threads() {
    for (std::uint32_t left; (left = pool.unfinished.load(std::memory_order_acquire)) != 0;)
        wait_while_equal(pool.unfinished, left);
}

void run_on_part_threads(std::size_t count, void (*run)(const void*, std::size_t),
                         const void* work) {
    for (std::size_t i = hand_out_to_part_threads(count, run, work); i < count; ++i)
        run(work, i);
    wait_for_part_threads();
}

bool arrive_at_step(step_latch& step, std::size_t arrivals) {
    const auto count = static_cast<std::uint32_t>(arrivals);
    if (step.to_arrive.fetch_sub(count, std::memory_order_acq_rel) == count) return true;
    watch_then_wait_while_equal(step.opened, 0);
    wake_sleepers(step.opened, WOKEN_BY_EACH);  // the tree of wakes goes on
    return false;
}

void open_step(step_latch& step) {
    step.opened.store(1, std::memory_order_release);
    wake_sleepers(step.opened, WOKEN_BY_EACH);
}

void release_part_thread_stacks() {
    stop_part_threads();
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    for (char*& stack : stacks) {
        if (stack) munmap(stack - page, page + STACK_BYTES);
        stack = nullptr;
    }
}
