/*
 * These helpers let a test set up a directory with awkward contents and then check what a run did
 * to it. A typical test takes a snapshot before the run and another after it, and
 * expect_same_files compares the two maps by relative path. The other helpers prepare runs under
 * an unprivileged user: a probe whether the switch works, a change of ownership and a runnable
 * copy of the program.
 */
#include "hostile_files.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <stdexcept>

#include "temporary_directory.h"

namespace fs = std::filesystem;

directory_contents snapshot(const fs::path& directory) {
    directory_contents files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(directory)) {
        const std::string name = fs::relative(entry.path(), directory).string();
        // The link test comes first because is_regular_file and is_directory follow links: a link
        // to a file would otherwise be recorded with its target's bytes.
        if (entry.is_symlink())
            files[name] = "(link to " + fs::read_symlink(entry.path()).string() + ")";
        else if (entry.is_regular_file())
            files[name] = read_file(entry.path());
        else if (entry.is_directory())
            files[name] = "(directory)";
        else
            files[name] = "(special file)";
    }
    return files;
}

void expect_same_files(const directory_contents& got, const directory_contents& expected) {
    for (const auto& [name, bytes] : expected) {
        const auto found = got.find(name);
        if (found == got.end()) {
            ADD_FAILURE() << name << " is gone";
            continue;
        }
        if (found->second == bytes) continue;
        // With both ends given, mismatch stops at the shorter text. If "A|a\n" has become
        // "A|a\nB", the first difference is reported at byte 4, the old length.
        const auto difference =
            std::mismatch(bytes.begin(), bytes.end(), found->second.begin(), found->second.end());
        ADD_FAILURE() << name << " changed: " << found->second.size() << " bytes instead of "
                      << bytes.size() << ", first difference at byte "
                      << (difference.first - bytes.begin()) << "; its last bytes: "
                      << testing::PrintToString(found->second.substr(
                             found->second.size() > 80 ? found->second.size() - 80 : 0));
    }
    for (const auto& [name, bytes] : got) {
        if (!expected.count(name)) ADD_FAILURE() << name << " appeared";
    }
}

void make_fifo(const fs::path& path) {
    if (mkfifo(path.c_str(), 0666) != 0) throw std::runtime_error("mkfifo failed");
}

std::string random_bytes(std::size_t size) {
    std::mt19937 generator(20240229);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string bytes(size, '\0');
    for (char& b : bytes)
        b = static_cast<char>(byte(generator));
    return bytes;
}

bool can_become_unprivileged() {
    // Dropping privileges cannot be undone, so a child tries it. Groups go before the user ID,
    // since after setuid the process may no longer change them.
    const pid_t child = fork();
    if (child == 0)
        _exit(setgroups(0, nullptr) == 0 && setgid(UNPRIVILEGED) == 0 && setuid(UNPRIVILEGED) == 0
                  ? 0
                  : 1);
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void hand_over(const fs::path& directory, uid_t user) {
    // The iterator below does not yield the directory itself. lchown changes a link, not its
    // target, so files outside stay untouched.
    if (lchown(directory.c_str(), user, user) != 0) throw std::runtime_error("lchown failed");
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(directory)) {
        if (lchown(entry.path().c_str(), user, user) != 0) {
            throw std::runtime_error("lchown failed");
        }
    }
}

std::string program_copy_for(const std::string& program, const fs::path& directory) {
    const fs::path copy = directory / fs::path(program).filename();
    fs::copy_file(program, copy);
    fs::permissions(directory, fs::perms(0755));
    fs::permissions(copy, fs::perms(0755));
    return copy.string();
}
