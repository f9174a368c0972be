// time_run: runs one program and prints its wall-clock time in seconds, its peak resident
// memory in KiB and the processor time it took in seconds, user and system on all its
// threads ("SECONDS KIB PROCESSOR_SECONDS"), measured from fork to exit, so that the figures
// of bench/compare.sh hold no shell, pipe or timer program of their own.
//   time_run [--cpu LIST] DIRECTORY INPUT_FILE PROGRAM [ARGUMENT...]
// The program runs in DIRECTORY with INPUT_FILE as standard input and standard output thrown
// away, confined to the processors of LIST (numbers separated by commas, "14" or "13,14")
// when given.
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Parses "N[,N...]" into `processors`; false when LIST is anything else.
bool parse_processors(const char* list, cpu_set_t& processors) {
    CPU_ZERO(&processors);
    const char* at = list;
    while (true) {
        if (*at < '0' || *at > '9') return false;
        char* end = nullptr;
        errno = 0;
        const long number = std::strtol(at, &end, 10);
        if (errno != 0 || number >= CPU_SETSIZE) return false;
        CPU_SET(static_cast<int>(number), &processors);
        if (*end == '\0') return true;
        if (*end != ',') return false;
        at = end + 1;
    }
}

// In the child, when the program cannot be started as asked: says why and ends it with
// STATUS, which the parent takes for "not started".
[[noreturn]] void fail_in_child(const char* what, const char* value, int status) {
    std::fprintf(stderr, "time_run: %s %s: %s\n", what, value, std::strerror(errno));
    _exit(status);
}

double seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    bool confined = false;
    cpu_set_t processors;
    CPU_ZERO(&processors);
    if (argc > 2 && std::strcmp(argv[1], "--cpu") == 0) {
        if (!parse_processors(argv[2], processors)) {
            std::fprintf(stderr, "time_run: --cpu %s: not a list of processor numbers (13,14)\n",
                         argv[2]);
            return 2;
        }
        confined = true;
        first = 3;
    }
    if (argc - first < 3) {
        std::fprintf(stderr,
                     "usage: time_run [--cpu LIST] DIRECTORY INPUT_FILE PROGRAM [ARG...]\n");
        return 2;
    }
    const char* directory = argv[first];
    const char* input = argv[first + 1];
    char** command = argv + first + 2;

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("time_run: fork");
        return 1;
    }
    if (child == 0) {
        if (confined && sched_setaffinity(0, sizeof processors, &processors) != 0)
            fail_in_child("--cpu", argv[2], 126);
        const int in = open(input, O_RDONLY);
        if (in < 0) fail_in_child("input", input, 126);
        const int out = open("/dev/null", O_WRONLY);
        if (out < 0) fail_in_child("output", "/dev/null", 126);
        if (chdir(directory) != 0) fail_in_child("directory", directory, 126);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        execvp(command[0], command);
        fail_in_child("program", command[0], 127);
    }
    int status = 0;
    struct rusage usage {};
    if (wait4(child, &status, 0, &usage) != child) {
        std::perror("time_run: wait4");
        return 1;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    // A program that could not be started has no time to give.
    if (WIFEXITED(status) && WEXITSTATUS(status) >= 126) return 1;
    std::printf("%.6f %ld %.6f\n", took.count(), usage.ru_maxrss,
                seconds(usage.ru_utime) + seconds(usage.ru_stime));
    return WIFEXITED(status) ? 0 : 1;
}
