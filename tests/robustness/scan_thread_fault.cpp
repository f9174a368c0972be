// A program that faults inside a scanning thread while the console has the terminal, for
// scan_thread_fault_test: it takes the terminal as quazzle does, with quazzle's handler for
// the signals that end it, shows "Scanning", and starts one scanning thread whose work
// raises the fault its argument names. The fault is this program's own work: nothing the
// programs ship carries it.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "console.h"
#include "fatal_signals.h"
#include "part_threads.h"

namespace {

// Each a real fault of the processor or the kernel, not a signal sent.
void write_to_an_unmapped_page() {
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile char*>(page) = 1;
}

void read_past_a_truncated_file() {
    const int fd = open("mapped", O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ftruncate(fd, 4096) != 0) return;
    void* mapped = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED || ftruncate(fd, 0) != 0) return;
    [[maybe_unused]] const char byte = *static_cast<volatile char*>(mapped);
}

// In the processor's own instruction: in C++ the compiler, or the undefined-behaviour
// sanitizer, would take the division by zero before the processor does.
void divide_by_zero() {
    __asm__ volatile("xor %%ecx, %%ecx\n\tmov $1, %%eax\n\tcltd\n\tidiv %%ecx"
                     :
                     :
                     : "eax", "ecx", "edx", "cc");
}

void run_fault(const char* name) {
    if (std::strcmp(name, "segv") == 0) write_to_an_unmapped_page();
    if (std::strcmp(name, "bus") == 0) read_past_a_truncated_file();
    if (std::strcmp(name, "fpe") == 0) divide_by_zero();
    if (std::strcmp(name, "ill") == 0) __builtin_trap();
    if (std::strcmp(name, "trap") == 0) __asm__ volatile("int3");
    if (std::strcmp(name, "abrt") == 0) std::abort();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    console_start();
    restore_terminal_on_fatal_signals();
    console_clear();
    console_write_formatted("%s", "Scanning");
    const char* fault = argv[1];
    const auto scan = [fault](std::size_t) { run_fault(fault); };
    part_threads threads;
    start_part_threads(threads, 1, scan);
    join_part_threads(threads);
    console_end();  // no fault came
    return 0;
}
