// Large datafiles. One of more than 4 GiB: entries beyond the 2 GiB and 4 GiB marks are
// found and taught after, and the gigabytes of zero bytes between them (one giant line
// without "|", as a sparse file reads) are passed over with bounded memory. One of 24 MiB,
// scanned in parts side by side, or on one thread when no thread can be started: the
// debug listing must be that of one scan either way.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "hostile_files.h"
#include "program_run.h"
#include "session_texts.h"
#include "temporary_directory.h"

namespace {

const std::string PROGRAM = QUAZZLE_PORTABLE;

constexpr off_t GIB = off_t{1} << 30;
constexpr off_t SECOND_AT = 2 * GIB + 1000;  // where the zeros before each entry end
constexpr off_t THIRD_AT = 4 * GIB + 1000;

// Appends `text` after the file has been stretched with zeros to `size` (a hole where the
// file system allows one). False when the file system cannot hold a file that big.
bool append_after_zeros(int fd, off_t size, const std::string& text) {
    if (size > 0 && ftruncate(fd, size) != 0) return false;
    return write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

std::string repeated_text(const std::string& text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

std::string file_tail(const std::string& path, off_t from) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::string tail(4096, '\0');
    const ssize_t got = pread(fd, tail.data(), tail.size(), from);
    close(fd);
    tail.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return tail;
}

TEST(LargeDatafile, EntriesBeyondTwoAndFourGibAreAnswered) {
    temporary_directory directory;
    const std::string path = directory.file("quazzle.dat");
    const std::string second = "\nSecond|second\n";
    const std::string third = "\nThird|third\n";
    const off_t size = THIRD_AT + static_cast<off_t>(third.size());

    // Should the file system not keep holes, the zeros take real room.
    struct statvfs room;
    ASSERT_EQ(statvfs(directory.path.c_str(), &room), 0);
    const double free_bytes =
        static_cast<double>(room.f_bavail) * static_cast<double>(room.f_frsize);
    if (free_bytes < static_cast<double>(size + 256 * 1024 * 1024)) {
        GTEST_SKIP() << "needs " << (size >> 20) << " MiB free under " << directory.path
                     << " for a datafile of more than 4 GiB, but only "
                     << static_cast<long long>(free_bytes) / (1 << 20) << " MiB are free";
    }
    rlimit file_size;
    if (getrlimit(RLIMIT_FSIZE, &file_size) == 0 && file_size.rlim_cur != RLIM_INFINITY &&
        file_size.rlim_cur < static_cast<rlim_t>(size + GIB)) {
        GTEST_SKIP() << "the file size limit (ulimit -f) is too small for a 4 GiB datafile";
    }
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const bool made = append_after_zeros(fd, 0, "First|first\n") &&
                      append_after_zeros(fd, SECOND_AT, second) &&
                      append_after_zeros(fd, THIRD_AT, third);
    close(fd);
    if (!made)
        GTEST_SKIP() << "the file system under " << directory.path
                     << " cannot hold a file of more than 4 GiB";

    program_options options;
    options.directory = directory.path.string();
    options.input = "first\nsecond\nthird\n" + teaching_input("fourth", "Fourth") +
                    "fourth\n/debug\nfirst second second third third third fourth fourth "
                    "fourth fourth\n";
    options.timeout_ms = 110000;
    const program_result result = run_program(PROGRAM, options);

    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.output,
              answered("first\n", "First") + answered("second\n", "Second") +
                  answered("third\n", "Third") + TAUGHT + answered("fourth\n", "Fourth") +
                  command_output(">> Debug mode is now: ON\n") +
                  answered("first second second third third third fourth fourth fourth fourth\n",
                           ">> Keyword(s) match(es) 4 answer(s): (hits) \n"
                           ">> 1: 'First' (1)\n"
                           ">> 2: 'Second' (2)\n"
                           ">> 3: 'Third' (3)\n"
                           ">> 4: 'Fourth' (4)\n"
                           ">> (Answer selected is:)\n"
                           "Fourth") +
                  END_OF_INPUT);
    // Reading the giant line whole would take gigabytes; the scan keeps one buffer.
    rusage usage;
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, 256 * 1024) << "kilobytes at most in use by the program";
    EXPECT_EQ(file_tail(path, SECOND_AT), second + std::string(4096 - second.size(), '\0'));
    EXPECT_EQ(file_tail(path, THIRD_AT), third + entry("fourth", "Fourth"));
}

// On one processor a large datafile is read through its mapping, whose pages count as the
// program's memory: those the scan has passed are given back as it goes, so a gigabyte of
// datafile never makes a gigabyte of resident memory.
TEST(LargeDatafile, AGigabyteReadThroughItsMappingKeepsLittleResident) {
    temporary_directory directory;
    const std::string path = directory.file("quazzle.dat");
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const bool made =
        append_after_zeros(fd, 0, "First|first\n") && append_after_zeros(fd, GIB, "\nLast|last\n");
    close(fd);
    if (!made) GTEST_SKIP() << "the file system under " << directory.path << " cannot hold 1 GiB";

    program_options options;
    options.directory = directory.path.string();
    options.one_processor = true;
    options.input = "/debug\nfirst last\n";
    options.timeout_ms = 110000;
    const program_result result = run_program(PROGRAM, options);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_NE(result.output.find(">> Keyword(s) match(es) 2 answer(s): (hits) \n"
                                 ">> 1: 'First' (1)\n>> 2: 'Last' (1)\n"),
              std::string::npos)
        << result.output;
    rusage usage;
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, 96 * 1024) << "kilobytes at most in use by the program";
}

// The resident memory of a running process, in KiB, from /proc/PID/status; -1 if unknown.
long resident_kib(pid_t process) {
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    }
    return -1;
}

// Whether the process sleeps (waiting for its input, here).
bool sleeping(pid_t process) {
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string text;
    std::getline(stat, text);
    const std::size_t after_name = text.rfind(')');
    return after_name != std::string::npos && text.substr(after_name + 2, 1) == "S";
}

// Its resident memory once it has sat waiting for input for a while.
long idle_resident_kib(pid_t process) {
    long last = -2;
    for (int tries = 0; tries < 100; ++tries) {
        usleep(50 * 1000);
        const long now = resident_kib(process);
        if (sleeping(process) && now == last) return now;
        last = now;
    }
    return last;
}

// A line with 400,000 distinct answers takes tens of megabytes for its candidates; once it
// is answered, the program waiting for the next line keeps no more than a few megabytes
// beyond what it held when it started (its read buffers, the threads' stacks, a working set).
TEST(LargeDatafile, MemoryGoesBackToTheSystemAfterALine) {
    if (running_under_a_checker()) {
        GTEST_SKIP() << "the memory of a sanitized or Valgrind-run program is not glibc's";
    }
    temporary_directory directory;
    std::string text;
    for (int i = 0; i < 400000; ++i)
        text += "Hello everybody, this is answer number " + std::to_string(i) + ".|everybody\n";
    text += "Most of all|everybody everybody\n";
    write_file(directory.file("quazzle.dat"), text);
    // Read, and through its mapping, whose pages would count as the program's; on all
    // processors, and on one, where the candidates lie in huge pages of their own.
    for (const auto& [reading, one_processor] :
         {std::pair{"QUAZZLE_READ=pread", false}, std::pair{"QUAZZLE_READ=map", false},
          std::pair{"QUAZZLE_READ=map", true}}) {
        program_options options;
        options.directory = directory.path.string();
        options.timeout_ms = 60000;
        options.environment = {reading};
        options.one_processor = one_processor;
        const auto running = start_program(PROGRAM, options);
        const long at_start = idle_resident_kib(running->child);
        ASSERT_GT(at_start, 0);
        for (int line = 1; line <= 2; ++line) {
            send_input(*running, "everybody\n");
            ASSERT_TRUE(wait_for_output(
                *running, repeated_text(answered("everybody\n", "Most of all"), line)));
            const long after = idle_resident_kib(running->child);
            EXPECT_LT(after - at_start, 12 * 1024)
                << reading << (one_processor ? ", one processor" : "")
                << ": KiB resident after line " << line << ": " << after << ", at start "
                << at_start;
        }
        EXPECT_EQ(finish_program(*running).exit_status, 0);
    }
}

std::size_t occurrences(const std::string& text, const std::string& piece) {
    std::size_t count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

// The ids of a process's threads.
std::set<std::string> thread_ids(pid_t process) {
    std::set<std::string> ids;
    if (DIR* tasks = opendir(("/proc/" + std::to_string(process) + "/task").c_str())) {
        while (const dirent* entry = readdir(tasks)) {
            if (entry->d_name[0] != '.') ids.insert(entry->d_name);
        }
        closedir(tasks);
    }
    return ids;
}

// A datafile of about `bytes` bytes of filler, which answers "needle" with "Found".
std::string needle_datafile(std::size_t bytes) {
    std::string text;
    for (int i = 0; text.size() < bytes; ++i)
        text += "Filler " + std::to_string(i % 1000) + "|alpha beta, gamma delta\n";
    return text + "Found|needle\n";
}

// Lines on a small datafile, then on larger ones that the program follows by their name: it
// starts no thread for the small one, starts the threads a larger one first needs, and keeps
// them for the next lines, which start and end none; whether it then ends at the end of its
// input or by /quit, it ends at once, with its threads parked.
TEST(LargeDatafile, ThreadsStartAsALineFirstNeedsThemAndStayUntilTheEnd) {
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    const int processors = CPU_COUNT(&allowed);
    const std::string small = needle_datafile(1000), larger = needle_datafile(6u << 20),
                      largest = needle_datafile(24u << 20);
    for (const char* ending : {"", "/quit\n"}) {
        temporary_directory directory;
        const std::string path = directory.file("quazzle.dat");
        const auto use = [&](const std::string& text) {
            write_file(path + ".new", text);
            std::filesystem::rename(path + ".new", path);
        };
        use(small);
        program_options options;
        options.directory = directory.path.string();
        const auto running = start_program(PROGRAM, options);
        std::string expected;
        std::vector<std::set<std::string>> threads;
        for (const std::string* text : {&small, &larger, &largest, &larger, &largest, &small}) {
            use(*text);
            send_input(*running, "needle\n");
            expected += answered("needle\n", "Found");
            ASSERT_TRUE(wait_for_output(*running, expected)) << running->output_so_far;
            threads.push_back(thread_ids(running->child));
        }
        EXPECT_EQ(threads[0].size(), 1u) << "threads for a small datafile";
        if (processors > 1) {
            EXPECT_GT(threads[1].size(), 1u);
        }
        EXPECT_GE(threads[2].size(), threads[1].size());
        if (processors > 6) {
            EXPECT_GT(threads[2].size(), threads[1].size());
        }
        for (const std::string& id : threads[1])
            EXPECT_TRUE(threads[2].contains(id)) << "thread " << id << " ended";
        for (std::size_t line = 3; line < threads.size(); ++line)
            EXPECT_EQ(threads[line], threads[2]) << "line " << line;
        send_input(*running, ending);
        const program_result result = finish_program(*running);
        EXPECT_FALSE(result.timed_out) << "ending with '" << ending << "'";
        EXPECT_EQ(result.exit_status, 0) << "ending with '" << ending << "'";
        EXPECT_EQ(result.errors, "");
    }
}

// A 24 MiB datafile with matches for "zebra" and "yak" all through it, and the listing that
// "zebra yak" must give in debug mode: every match once, in the order of first report (word
// of the line, then place in the file), wherever the parts begin and end.
struct matched_datafile {
    std::string text = "Shared|yak zebra\n";
    std::string listing;

    matched_datafile() {
        std::vector<std::string> by_zebra = {"Shared"}, by_yak;
        for (int i = 0; text.size() < (24u << 20); ++i) {
            if (i % 2000 == 0) {
                const std::string n = std::to_string(i / 2000);
                text += "Z " + n + "|zebra\nY " + n + "|yak\n";
                by_zebra.push_back("Z " + n);
                by_yak.push_back("Y " + n);
            }
            text += "Filler " + std::to_string(i % 1000) + "|alpha beta, gamma delta\n";
        }
        text += "Shared|zebra";  // the last line, without a line end
        listing = ">> Keyword(s) match(es) " + std::to_string(by_zebra.size() + by_yak.size()) +
                  " answer(s): (hits) \n";
        std::size_t number = 0;
        for (const auto* answers : {&by_zebra, &by_yak}) {
            for (const std::string& answer : *answers) {
                listing += ">> " + std::to_string(++number) + ": '" + answer + "' (" +
                           (answer == "Shared" ? "3" : "1") + ")\n";
            }
        }
        listing += ">> (Answer selected is:)\nShared\n";
    }
};

// Runs "zebra yak" in debug mode against the 24 MiB datafile.
class MatchedDatafile : public testing::Test {
protected:
    temporary_directory directory;
    const matched_datafile datafile;
    program_options options;

    void SetUp() override {
        write_file(directory.file("quazzle.dat"), datafile.text);
        options.directory = directory.path.string();
        options.input = "/debug\nzebra yak\n";
    }

    // The listing once for each line of the input.
    void expect_listing(const std::string& program) {
        const program_result result = run_program(program, options);
        EXPECT_FALSE(result.timed_out);
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(result.errors, "");
        EXPECT_EQ(occurrences(result.output, datafile.listing),
                  occurrences(options.input, "zebra yak"))
            << result.output.substr(0, 2000);
    }

    // The listing, with the program held to `processes` processes and threads.
    void expect_listing_within(rlim_t processes) {
        options.process_limit = processes;
        // In sanitizer builds LeakSanitizer needs a thread of its own at exit, which the
        // limit denies; the leak check is not what these tests are about.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        if (geteuid() != 0) {
            expect_listing(PROGRAM);
            return;
        }
        // Root is not held to the limit: run as the unprivileged user.
        if (!can_become_unprivileged()) GTEST_SKIP() << "cannot switch to uid " << UNPRIVILEGED;
        hand_over(directory.path, UNPRIVILEGED);
        options.user = UNPRIVILEGED;
        temporary_directory program_directory;
        expect_listing(program_copy_for(PROGRAM, program_directory.path));
    }
};

TEST_F(MatchedDatafile, PartsScannedSideBySideGiveTheListingOfOneScan) {
    expect_listing(PROGRAM);
}

TEST_F(MatchedDatafile, WithoutThreadsThePartsAreScannedOneAfterAnother) {
    expect_listing_within(1);  // the program itself: no thread can be started
}

// Two threads started of the many the line asks for: the parts are shared out among them.
TEST_F(MatchedDatafile, ThreadsThatCannotAllStartShareTheParts) {
    options.input = "/debug\nzebra yak\nzebra yak\n";  // the second line on the same two
    expect_listing_within(3);
}

}  // namespace
