// time_run: runs one program and prints its wall-clock time in seconds and its peak resident
// memory in KiB ("SECONDS KIB"), measured from fork to exit, so that the figures of
// bench/compare.sh hold no shell, pipe or timer program of their own.
//   time_run [--cpu N] DIRECTORY INPUT_FILE PROGRAM [ARGUMENT...]
// The program runs in DIRECTORY with INPUT_FILE as standard input and standard output thrown
// away, confined to processor N when given.
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    int first = 1;
    int cpu = -1;
    if (argc > 2 && std::strcmp(argv[1], "--cpu") == 0) {
        cpu = std::atoi(argv[2]);
        first = 3;
    }
    if (argc - first < 3) {
        std::fprintf(stderr, "usage: time_run [--cpu N] DIRECTORY INPUT_FILE PROGRAM [ARG...]\n");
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
        if (cpu >= 0) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            if (sched_setaffinity(0, sizeof one, &one) != 0) _exit(126);
        }
        const int in = open(input, O_RDONLY);
        const int out = open("/dev/null", O_WRONLY);
        if (in < 0 || out < 0 || chdir(directory) != 0) _exit(126);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        execvp(command[0], command);
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (wait4(child, &status, 0, &usage) != child) {
        std::perror("time_run: wait4");
        return 1;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%.6f %ld\n", took.count(), usage.ru_maxrss);
    return WIFEXITED(status) && WEXITSTATUS(status) < 126 ? 0 : 1;
}
