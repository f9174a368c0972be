// A program that faults inside a scanning thread while the console has the terminal, for
// scan_thread_fault_test: it takes the terminal as quazzle does, with quazzle's handler for
// the signals that end it, shows "Scanning", and starts one scanning thread whose work
// raises the fault its argument names (fpe, ill and trap on x86 only). "bus-mapped-before"
// and "bus-mapped-after" raise "bus" once a line has been answered from a mapped datafile,
// whose handler for SIGBUS is then in place: put in before the terminal's handler, or after. Exit
// status 77: the fault could not be raised. The fault is this program's own work: nothing the
// programs ship carries it.
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>

#include <cstdlib>
#include <cstring>
#include <iterator>

#include "candidate_collection.h"
#include "console.h"
#include "datafile.h"
#include "datafile_mapping.h"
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

#if defined(__x86_64__) || defined(__i386__)
// In the processor's own instruction: in C++ the compiler, or the undefined-behaviour
// sanitizer, would take the division by zero before the processor does.
void divide_by_zero() {
    __asm__ volatile("xor %%ecx, %%ecx\n\tmov $1, %%eax\n\tcltd\n\tidiv %%ecx"
                     :
                     :
                     : "eax", "ecx", "edx", "cc");
}

void run_processor_fault(const char* name) {
    if (std::strcmp(name, "fpe") == 0) divide_by_zero();
    if (std::strcmp(name, "ill") == 0) __asm__ volatile("ud2");
    if (std::strcmp(name, "trap") == 0) __asm__ volatile("int3");
}
#else
void run_processor_fault(const char*) {}
#endif

// A system call this thread's filter refuses: the kernel answers it with SIGSYS. The
// number is no system call, so the filter keeps every other call working.
void make_a_refused_system_call() {
    constexpr unsigned REFUSED = 4000;
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, REFUSED, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return;
    if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) return;
    syscall(REFUSED);
}

void run_fault(const char* name) {
    if (std::strcmp(name, "sys") == 0) make_a_refused_system_call();
    if (std::strcmp(name, "segv") == 0) write_to_an_unmapped_page();
    if (std::strcmp(name, "bus") == 0) read_past_a_truncated_file();
    if (std::strcmp(name, "abrt") == 0) std::abort();
    run_processor_fault(name);
}

// A line answered from a datafile read through its mapping.
void answer_a_mapped_line() {
    const int fd = open("quazzle.dat", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || write(fd, "Hi|hi\n", 6) != 6) return;
    close(fd);
    use_datafile_reading(datafile_reading::mapped);
    std::FILE* const datafile = open_datafile("quazzle.dat");
    if (datafile) collect_candidates(datafile, "hi");
    if (datafile) std::fclose(datafile);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const char* fault = argv[1];
    const bool mapped_before = std::strcmp(fault, "bus-mapped-before") == 0;
    const bool mapped_after = std::strcmp(fault, "bus-mapped-after") == 0;
    if (mapped_before) answer_a_mapped_line();
    console_start();
    restore_terminal_on_fatal_signals();
    console_clear();
    console_write_formatted("%s", "Scanning");
    if (mapped_before || mapped_after) {
        answer_a_mapped_line();
        fault = "bus";
    }
    const auto scan = [fault](std::size_t) { run_fault(fault); };
    if (part_threads_ready(1) == 1) run_on_part_threads(1, scan);
    console_end();
    return 77;  // the fault could not be raised here (no filter for system calls allowed)
}
