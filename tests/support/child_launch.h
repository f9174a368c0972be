// Starting a built program as a child process of a test: the one place where a child is set
// up between fork and exec, for the program runner (pipes, program_run.h) and the terminal
// screen (a pseudo-terminal, terminal_screen.h) alike.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

// The user that cases needing one run as when the tests run as root, where every file would
// be writable ("nobody").
inline constexpr uid_t UNPRIVILEGED = 65534;

// The words of QUAZZLE_PROGRAM_WRAPPER (for instance a Valgrind command line), split at
// blanks; none when it is not set.
std::vector<std::string> program_wrapper();

// Whether the programs run under Valgrind (a wrapper) or were built, like this test, with a
// sanitizer: then they need far more memory and stack, and their memory is not glibc's.
inline bool running_under_a_checker() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return true;
#endif
#endif
    return !program_wrapper().empty();
}

// How the child is set up before the program starts. It always starts with the default
// action for SIGPIPE, which a test program ignores.
struct child_setup {
    std::string directory;                      // working directory; empty: the test's own
    std::optional<uid_t> user;                  // run as this user and group (needs root)
    std::vector<std::string> environment;       // more NAME=VALUE settings for the child
    bool input_from_null = false;               // standard input is /dev/null
    bool close_input = false;                   // start with standard input closed
    bool close_output = false;                  // start with standard output closed
    bool output_to_full_device = false;         // standard output is /dev/full
    bool output_reader_gone = false;            // standard output is a pipe nobody reads
    std::optional<rlim_t> file_size_limit;      // RLIMIT_FSIZE, with SIGXFSZ ignored unless
    bool file_size_signal_default = false;      // SIGXFSZ is left at its default action
    std::optional<rlim_t> process_limit;        // RLIMIT_NPROC, which threads count against
    std::optional<rlim_t> address_space_limit;  // RLIMIT_AS, in bytes
    std::optional<rlim_t> stack_limit;          // RLIMIT_STACK, in bytes
    bool one_processor = false;                 // confined to the first processor it may use
};

// A command line, made before fork, so that the child (of a test program that may run
// threads) allocates nothing.
struct child_command {
    std::vector<std::string> words;
    std::vector<char*> argv;

    explicit child_command(std::vector<std::string> command_words);
    child_command(const child_command&) = delete;
    child_command& operator=(const child_command&) = delete;
};

// The program under the wrapper, if any, with its arguments.
std::vector<std::string> wrapped_command(const std::string& program,
                                         const std::vector<std::string>& arguments);

// In the child after fork: sets it up and runs the command; never returns. Exit status 125:
// the user could not be taken; 126: the directory or /dev/null could not be; 127: the
// command could not be run.
[[noreturn]] void exec_child(const child_command& command, const child_setup& setup,
                             const std::vector<std::string>& unset_environment = {});
