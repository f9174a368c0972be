/*
 * Builds a command line in the parent and, in the forked child, turns a setup description into
 * process state before replacing the child with the program. The parent joins the wrapper's words,
 * the program and its arguments, then freezes them into a pointer array that exec can take
 * directly. The child then applies identity, directory, environment, descriptors and limits in a
 * fixed order, since later steps depend on earlier ones. Signal dispositions of default or ignore,
 * limits and processor affinity all survive exec, so the program starts with them.
 */
#include "child_launch.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

std::vector<std::string> program_wrapper() {
    std::vector<std::string> words;
    const char* wrapper = std::getenv("QUAZZLE_PROGRAM_WRAPPER");
    // Quotes have no meaning here: an option containing a blank becomes two words.
    std::istringstream text(wrapper ? wrapper : "");
    for (std::string word; text >> word;)
        words.push_back(word);
    return words;
}

child_command::child_command(std::vector<std::string> command_words)
    : words(std::move(command_words)) {
    // The pointers lead into the strings of words, so words must not change once argv is filled.
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
}

std::vector<std::string> wrapped_command(const std::string& program,
                                         const std::vector<std::string>& arguments) {
    std::vector<std::string> words = program_wrapper();
    words.push_back(program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
}

namespace {

void redirect_output_to(int fd) {
    dup2(fd, STDOUT_FILENO);
    close(fd);
}

}  // namespace

void exec_child(const child_command& command, const child_setup& setup,
                const std::vector<std::string>& unset_environment) {
    signal(SIGPIPE, SIG_DFL);  // the test program ignores it; the child must not inherit that
    if (setup.user) {
        // Groups go first, because after setuid the process no longer has the right to change
        // them.
        if (setgroups(0, nullptr) != 0 || setgid(*setup.user) != 0 || setuid(*setup.user) != 0) {
            _exit(125);
        }
    }
    if (!setup.directory.empty() && chdir(setup.directory.c_str()) != 0) _exit(126);
    for (const std::string& name : unset_environment)
        unsetenv(name.c_str());
    for (const std::string& setting : setup.environment)
        putenv(const_cast<char*>(setting.c_str()));  // lives until exec
    if (setup.input_from_null) {
        const int null_input = open("/dev/null", O_RDONLY);
        if (null_input < 0 || dup2(null_input, STDIN_FILENO) < 0) _exit(126);
    }
    if (setup.close_input) close(STDIN_FILENO);
    if (setup.file_size_limit) {
        // When ignored, a write beyond the limit fails with EFBIG instead of ending the program.
        signal(SIGXFSZ, setup.file_size_signal_default ? SIG_DFL : SIG_IGN);
        const rlimit limit{*setup.file_size_limit, *setup.file_size_limit};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (setup.process_limit) {  // after setuid: as root the limit does not hold
        const rlimit limit{*setup.process_limit, *setup.process_limit};
        setrlimit(RLIMIT_NPROC, &limit);
    }
    if (setup.stack_limit) {
        const rlimit limit{*setup.stack_limit, *setup.stack_limit};
        setrlimit(RLIMIT_STACK, &limit);
    }
    if (setup.one_processor) {
        cpu_set_t allowed;
        if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
            int first = 0;
            // With processors 2 and 3 allowed, this stops at 2, and only 2 stays in the set.
            while (!CPU_ISSET(first, &allowed))
                ++first;
            CPU_ZERO(&allowed);
            CPU_SET(first, &allowed);
            sched_setaffinity(0, sizeof allowed, &allowed);
        }
    }
    if (setup.close_output) close(STDOUT_FILENO);
    if (setup.output_to_full_device) redirect_output_to(open("/dev/full", O_WRONLY));
    if (setup.output_reader_gone) {
        int unread[2];
        if (pipe(unread) != 0) _exit(124);
        close(unread[0]);
        redirect_output_to(unread[1]);
    }
    if (setup.address_space_limit) {  // last: the steps before may need memory
        const rlimit limit{*setup.address_space_limit, *setup.address_space_limit};
        setrlimit(RLIMIT_AS, &limit);
    }
    execvp(command.argv[0], command.argv.data());
    // Reached only when execvp fails; _exit skips the exit handlers and stdio buffers inherited
    // from the test.
    _exit(127);
}
