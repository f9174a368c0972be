// The full-screen program under hostile datafiles, hostile typing and /file at things that
// are no datafiles, on a real pseudo-terminal read through a terminal emulator. Every case
// checks that the program shows what is due, still answers afterwards (it is taught a probe
// entry and asked for it), ends with status 0, and that no file in its directory changed
// except by the entries it was taught.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hostile_files.h"
#include "program_run.h"
#include "session_texts.h"
#include "temporary_directory.h"
#include "terminal_screen.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string PROGRAM = QUAZZLE_PROGRAM;

// The program under the wrapper that the program runner uses (Valgrind), if any.
std::vector<std::string> command() {
    std::vector<std::string> words = program_wrapper();
    words.push_back(PROGRAM);
    return words;
}

// A wrapper such as Valgrind makes the program slower.
std::chrono::milliseconds patience() {
    return program_wrapper().empty() ? 10000ms : 120000ms;
}

struct step {
    std::string keys;          // typed, Return included
    std::string shown;         // a text that is then on the screen; empty: only the prompt is back
    bool prompt_after = true;  // false inside a teaching dialogue
    void (*outside)(const fs::path& directory) = nullptr;  // done to the files before typing
};

struct fullscreen_case {
    std::string name{};
    std::string datafile{};  // quazzle.dat before the run
    std::vector<step> steps{};
    std::map<std::string, std::string> ends_as{};  // files as the steps' outside acts leave them
    std::map<std::string, std::string> taught{};   // what the steps append, by file name
    void (*prepare)(const fs::path&) = nullptr;
    std::string shell_setup{};  // a shell command (ulimit) run before the program, in its shell
    bool hang_up = false;       // the terminal hangs up after the steps: no probe, no /quit
    bool appends_fail = false;  // no probe entry can be taught: the steps end with /quit
    bool unprivileged = false;  // run as a user without root's power over file permissions
};

std::ostream& operator<<(std::ostream& out, const fullscreen_case& c) {
    return out << c.name;
}

// The prompt alone on the input row, the cursor after it.
bool prompt_is_back(terminal_screen& terminal) {
    return terminal_wait_until(
        terminal,
        [&] {
            return terminal_row(terminal, 24) == ">" &&
                   terminal_cursor(terminal) == terminal_position{2, 24};
        },
        patience());
}

std::string dump(const terminal_screen& terminal) {
    std::string text = "\n";
    text += terminal_dump(terminal);
    return text;
}

void take_step(terminal_screen& terminal, const step& s, const fs::path& directory) {
    if (s.outside) s.outside(directory);
    terminal_send(terminal, s.keys);
    if (!s.shown.empty()) {
        EXPECT_TRUE(terminal_wait_for_text(terminal, s.shown, patience()))
            << "after " << testing::PrintToString(s.keys) << ": no " << s.shown << dump(terminal);
    }
    if (s.prompt_after) {
        EXPECT_TRUE(prompt_is_back(terminal))
            << "after " << testing::PrintToString(s.keys) << dump(terminal);
    }
}

// Starts the program and ends its splash with a key; null (the test failed) when the
// splash or the first prompt does not come.
std::unique_ptr<terminal_screen> start_past_the_splash(const terminal_options& options) {
    auto terminal = terminal_start(options);
    if (!terminal_wait_for_text(*terminal, "Press any key...", patience())) {
        ADD_FAILURE() << "no splash" << dump(*terminal);
        return nullptr;
    }
    terminal_send(*terminal, "x");
    if (!prompt_is_back(*terminal)) {
        ADD_FAILURE() << "no prompt after the splash" << dump(*terminal);
        return nullptr;
    }
    return terminal;
}

const std::string PROBE_ENTRY = "Probe answer|zzprobe\n";

// Makes `options` run the program as UNPRIVILEGED when the tests run as root, so that file
// permissions hold: the program is copied where that user can reach it, and the working
// directory opened to it. False when no child can become that user here.
bool run_unprivileged(terminal_options& options, const temporary_directory& program_directory,
                      const fs::path& working_directory) {
    if (geteuid() != 0) return true;
    if (!can_become_unprivileged()) return false;
    const std::string copy = program_copy_for(PROGRAM, program_directory.path);
    fs::permissions(working_directory, fs::perms::others_all, fs::perm_options::add);
    for (std::string& word : options.argv) {
        if (word == PROGRAM) word = copy;
    }
    options.user = UNPRIVILEGED;
    return true;
}

class HostileFullscreen : public testing::TestWithParam<fullscreen_case> {};

TEST_P(HostileFullscreen, NoCrashNoHangNothingLost) {
    const fullscreen_case& c = GetParam();
    temporary_directory directory;
    write_file(directory.file("quazzle.dat"), c.datafile);
    if (c.prepare) c.prepare(directory.path);
    directory_contents expected = snapshot(directory.path);
    for (const auto& [name, bytes] : c.ends_as)
        expected[name] = bytes;
    for (const auto& [name, bytes] : c.taught)
        expected[name] += bytes;

    terminal_options options;
    options.argv = command();
    temporary_directory program_directory;
    if (c.unprivileged && !run_unprivileged(options, program_directory, directory.path)) {
        GTEST_SKIP() << "cannot switch to uid " << UNPRIVILEGED;
    }
    if (!c.shell_setup.empty()) {
        options.argv.insert(options.argv.begin(),
                            {"/bin/sh", "-c", c.shell_setup + " && exec \"$@\"", "sh"});
    }
    options.directory = directory.path.string();
    auto terminal = start_past_the_splash(options);
    ASSERT_TRUE(terminal);
    for (const step& s : c.steps)
        take_step(*terminal, s, directory.path);

    if (c.hang_up) {
        terminal_hang_up(*terminal);
    } else if (c.appends_fail) {
        terminal_send(*terminal, "/quit\r");
    } else {
        // Still answering: a probe entry taught now is found by the next line.
        std::string& datafile = expected["quazzle.dat"];
        if (!datafile.empty() && datafile.back() != '\n') datafile += "\n";
        datafile += PROBE_ENTRY;
        take_step(*terminal, {"/new\rzzprobe\rProbe answer\r", ">> OK."}, directory.path);
        take_step(*terminal, {"zzprobe\r", ">zzprobe"}, directory.path);
        EXPECT_EQ(terminal_row(*terminal, 22), "Probe answer") << dump(*terminal);
        terminal_send(*terminal, "/quit\r");
    }
    EXPECT_EQ(terminal_wait_exit(*terminal, patience()), 0) << dump(*terminal);

    expect_same_files(snapshot(directory.path), expected);
}

std::string refused(const std::string& name) {
    return on_screen(datafile_refused(name));
}

std::vector<fullscreen_case> fullscreen_cases() {
    using namespace std::string_literals;
    std::vector<fullscreen_case> cases;
    const std::string delimiters = " \n,-!?;:'`";
    std::string delimiter_lines;
    for (int i = 0; i < 1000; ++i)
        delimiter_lines += delimiters + "\n";

    // Datafiles that are not what a datafile should be.
    cases.push_back({
        .name = "DatafileOfNothingButBars",
        .datafile = std::string(1000, '|') + "\n|\n||\n" + std::string(100000, '|'),
        .steps = {{"hi\r", FALLBACK_ROW}, {"||\r", FALLBACK_ROW}},
    });
    cases.push_back({
        .name = "DatafileOfNothingButDelimiters",
        .datafile = delimiter_lines,
        .steps = {{"hi\r", FALLBACK_ROW}},
    });
    cases.push_back({
        .name = "DatafileWithoutAnyLineEnd",
        .datafile = "Answer without a line end|hi",
        .steps = {{"hi\r", "Answer without a line end"}},
    });
    cases.push_back({
        .name = "DatafileOfOneMegabyteLineWithoutALineEnd",
        .datafile = std::string(1000000, 'x') + "|hi",
        .steps = {{"hi\r", std::string(80, 'x')}},
    });
    cases.push_back({
        .name = "DatafileOfRandomBytes",
        .datafile = random_bytes(1 << 20),
        .steps = {{"hello there\r", ""}},
    });
    cases.push_back({
        .name = "DatafileThatIsAnExecutable",
        .datafile = read_file(PROGRAM),
        .steps = {{"hello there\r", ""}},
    });
    cases.push_back({
        .name = "CrlfDatafileKeepsTheCarriageReturns",
        .datafile = "Crlf answer|hi\r\nPlain answer|there\n",
        .steps = {{"hi\r", FALLBACK_ROW}, {"there\r", "Plain answer"}},
    });
    cases.push_back({
        .name = "NulAndHighBytesInTheDatafile",
        .datafile = "Nul\0answer|hi\n\xff\xfe\x80|hey\n\xc3\x28|\xc3\xa9\n"s,
        .steps = {{"hi\r", ""}, {"hey\r", ""}},
    });

    // Typing that is not text.
    cases.push_back({
        .name = "InvalidUtf8Typed",
        .datafile = "A|hi\n",
        .steps = {{"\xff\xfe \xc3\x28 \x80\xbf \xed\xa0\x80\r", ""}},
    });
    cases.push_back({
        .name = "ControlKeysTyped",
        .datafile = "A|hi\n",
        .steps = {{"\x01\x02\x1b[A\x1b[B\x1bOP\x1b[15~\x7f\x08zz\x00q\x1b\r"s, ""}},
    });
    cases.push_back({
        .name = "LineOf1000Characters",
        .datafile = "A|hi\n",
        .steps = {{std::string(1000, 'a') + "\r", FALLBACK_ROW}},
    });
    cases.push_back({
        .name = "TeachingWith1000CharacterTexts",
        .datafile = "A|hi\n",
        .steps = {{"/new\r" + std::string(1000, 'k') + "\r" + std::string(1000, 'v') + "\r",
                   ">> OK."}},
        .taught = {{"quazzle.dat", std::string(254, 'v') + "|" + std::string(254, 'k') + "\n"}},
    });

    // /file at things that are not datafiles: refused, the old datafile stays.
    cases.push_back({
        .name = "FileAtADirectory",
        .datafile = "Old answer|hi\n",
        .steps = {{"/file sub\r", refused("sub")}, {"hi\r", "Old answer"}},
        .prepare = [](const fs::path& d) { fs::create_directory(d / "sub"); },
    });
    cases.push_back({
        .name = "FileAtAFifo",
        .datafile = "Old answer|hi\n",
        .steps = {{"/file pipe\r", refused("pipe")}, {"hi\r", "Old answer"}},
        .prepare = [](const fs::path& d) { make_fifo(d / "pipe"); },
    });
    cases.push_back({
        .name = "FileAtDevZero",
        .datafile = "Old answer|hi\n",
        .steps = {{"/file /dev/zero\r", refused("/dev/zero")}, {"hi\r", "Old answer"}},
    });
    cases.push_back({
        .name = "FileAtAReadOnlyFile",
        .datafile = "Old answer|hi\n",
        .steps = {{"/file ro.dat\r", refused("ro.dat")}, {"hi\r", "Old answer"}},
        .prepare =
            [](const fs::path& d) {
                write_file((d / "ro.dat").string(), "Read-only answer|hi\n");
                fs::permissions(d / "ro.dat", fs::perms(0444));
                fs::permissions(d / "quazzle.dat", fs::perms(0666));
            },
        .unprivileged = true,
    });
    cases.push_back({
        .name = "FileInAMissingDirectory",
        .datafile = "Old answer|hi\n",
        .steps = {{"/file missing/x.dat\r", refused("missing/x.dat")}, {"hi\r", "Old answer"}},
    });

    // A banner that is no regular file is not shown and does not stall the start.
    cases.push_back({
        .name = "BannerIsAFifo",
        .datafile = "A|hi\n",
        .prepare = [](const fs::path& d) { make_fifo(d / "quazzle.ban"); },
    });
    cases.push_back({
        .name = "BannerLinksToDevZero",
        .datafile = "A|hi\n",
        .prepare = [](const fs::path& d) { fs::create_symlink("/dev/zero", d / "quazzle.ban"); },
    });

    // The datafile changed under its name while the program runs: it is found by its name
    // for every line answered and every entry taught.
    cases.push_back({
        .name = "EditorRenamesANewDatafileOverIt",
        .datafile = "Old|base\n",
        .steps = {{"/new\rfirst\rFirst taught\r", ">> OK."},
                  {"/new\rsecond\rSecond taught\r", "", true,
                   [](const fs::path& d) {
                       write_file((d / "new").string(), "Base edited.|base\n");
                       fs::rename(d / "new", d / "quazzle.dat");
                   }},
                  {"base\r", "Base edited."},
                  {"second\r", "Second taught"},
                  {"first\r", FALLBACK_ROW}},
        .ends_as = {{"quazzle.dat", "Base edited.|base\n"}},
        .taught = {{"quazzle.dat", "Second taught|second\n"}},
    });
    cases.push_back({
        .name = "DatafileDeleted",
        .datafile = "Old|hi\n",
        .steps = {{"hi\r", "Old"},
                  {"/new\rkw\rTaught after the removal\r", ">> OK.", true,
                   [](const fs::path& d) { fs::remove(d / "quazzle.dat"); }},
                  {"kw\r", "Taught after the removal"}},
        .ends_as = {{"quazzle.dat", ""}},
        .taught = {{"quazzle.dat", "Taught after the removal|kw\n"}},
    });

    // A file-size limit the datafile has already reached: the append fails with its message,
    // and the program goes on.
    cases.push_back({
        .name = "DatafileAtTheFileSizeLimit",
        .datafile = "Answer A|hi\n" + std::string(4096 - 13, 'x') + "\n",
        .steps = {{"/new\rkw\rans\r", ">> Could not write to the datafile. Nothing was added."},
                  {"hi\r", "Answer A"}},
        .shell_setup = "ulimit -f 8",  // blocks of 512 bytes: the datafile's size
        .appends_fail = true,
    });

    // The terminal goes away in the middle of a teaching dialogue: nothing is stored.
    cases.push_back({
        .name = "HangUpAfterTheKeywords",
        .datafile = "A|hi\n",
        .steps = {{"/new\rkw\r", ">> Enter answer:", false}},
        .hang_up = true,
    });
    return cases;
}

std::string case_name(const testing::TestParamInfo<fullscreen_case>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Fullscreen, HostileFullscreen, testing::ValuesIn(fullscreen_cases()),
                         case_name);

// Signals sent to the program from outside, at the prompt and inside a teaching dialogue.
// One that ends it gives the terminal back first (its modes as before the program, the
// terminal's own screen) and ends it by that very signal; nothing half-typed is stored.
// SIGXFSZ, which an append past the file-size limit would bring, is ignored.
struct signal_case {
    int number;
    bool inside_new;
};

std::ostream& operator<<(std::ostream& out, const signal_case& c) {
    return out << sigabbrev_np(c.number) << (c.inside_new ? " inside /new" : " at the prompt");
}

// The terminal modes a program finds on a new pseudo-terminal, which curses takes away:
// echo, line editing, signal keys, Return read as a line end, output processing.
bool terminal_in_user_modes(const terminal_screen& terminal) {
    termios modes{};
    if (tcgetattr(terminal.master, &modes) != 0) return false;
    const tcflag_t local = ECHO | ICANON | ISIG | IEXTEN;
    return (modes.c_lflag & local) == local && (modes.c_iflag & ICRNL) && (modes.c_oflag & OPOST);
}

class FatalSignal : public testing::TestWithParam<signal_case> {};

TEST_P(FatalSignal, RestoresTheTerminalAndEndsByTheSignal) {
    const signal_case& c = GetParam();
    const bool synchronous = c.number == SIGSEGV || c.number == SIGBUS || c.number == SIGFPE;
    if (synchronous && !program_wrapper().empty()) {
        // Under Valgrind the program restores the terminal and ends by the signal, but the
        // process is then never reaped, so the run cannot be checked.
        GTEST_SKIP() << "Valgrind leaves a process ended by " << sigabbrev_np(c.number)
                     << " from outside unreaped";
    }
    // Signals such as SIGQUIT and SIGSEGV would leave core files; none are wanted here.
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    temporary_directory directory;
    const std::string datafile = "Answer A|hi\n";
    write_file(directory.file("quazzle.dat"), datafile);
    terminal_options options;
    options.argv = command();
    options.directory = directory.path.string();
    auto terminal = start_past_the_splash(options);
    ASSERT_TRUE(terminal);
    if (c.inside_new) {
        take_step(*terminal, {"/new\rkw\r", ">> Enter answer:", false}, directory.path);
    }

    kill(terminal->child, c.number);

    if (c.number == SIGXFSZ) {
        // Ignored: the program goes on where it was.
        if (c.inside_new) {
            take_step(*terminal, {"ans\r", ">> OK."}, directory.path);
        }
        take_step(*terminal, {"hi\r", "Answer A"}, directory.path);
        terminal_send(*terminal, "/quit\r");
        EXPECT_EQ(terminal_wait_exit(*terminal, patience()), 0) << dump(*terminal);
        EXPECT_EQ(read_file(directory.file("quazzle.dat")),
                  datafile + (c.inside_new ? "ans|kw\n" : ""));
        return;
    }
    terminal_wait_exit(*terminal, patience());
    EXPECT_EQ(terminal->exit_signal, c.number) << "ended by " << sigabbrev_np(terminal->exit_signal)
                                               << ", status " << terminal->exit_status;
    EXPECT_TRUE(terminal_in_user_modes(*terminal));
    EXPECT_FALSE(terminal_wait_for_text(*terminal, "#do-it-yourself", std::chrono::milliseconds(0)))
        << "the program's screen is still shown" << dump(*terminal);
    EXPECT_EQ(read_file(directory.file("quazzle.dat")), datafile);
}

std::vector<signal_case> signal_cases() {
    std::vector<signal_case> cases;
    for (const int number : {SIGINT, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGTERM, SIGABRT,
                             SIGSEGV, SIGBUS, SIGFPE, SIGXFSZ}) {
        cases.push_back({number, false});
        cases.push_back({number, true});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Fullscreen, FatalSignal, testing::ValuesIn(signal_cases()),
                         [](const testing::TestParamInfo<signal_case>& sent) {
                             return std::string(sigabbrev_np(sent.param.number)) +
                                    (sent.param.inside_new ? "InsideNew" : "AtThePrompt");
                         });

// Starts that cannot give a conversation: a clear message on the terminal, status 1, and no
// file in the directory changed.
struct refused_start {
    std::string name;
    std::vector<std::string> argv;
    bool unprivileged;  // run as UNPRIVILEGED, so that file permissions hold for root too
    void (*prepare)(const fs::path&);
    std::string message;
    bool splash_first = false;  // the message follows the splash and its key
    std::string reason{};       // the line on standard error that says why, if any
};

std::ostream& operator<<(std::ostream& out, const refused_start& c) {
    return out << c.name;
}

// The program started by a shell that first points its standard output elsewhere.
std::vector<std::string> with_output(const std::string& redirection) {
    return {"/bin/sh", "-c", "exec \"$0\" " + redirection, PROGRAM};
}

const std::string NO_TERMINAL =
    "Quazzle needs a terminal on standard output; try quazzle-portable.";

std::vector<refused_start> refused_starts() {
    return {
        {"StandardOutputClosed", with_output(">&-"), false, nullptr, NO_TERMINAL},
        {"StandardOutputFull", with_output(">/dev/full"), false, nullptr, NO_TERMINAL},
        {"ReadOnlyDatafile", command(), true,
         [](const fs::path& d) { fs::permissions(d / "quazzle.dat", fs::perms(0444)); },
         on_screen(START_REFUSED), true, "quazzle: quazzle.dat: Permission denied"},
    };
}

class RefusedStart : public testing::TestWithParam<refused_start> {};

TEST_P(RefusedStart, SaysWhyAndEndsWithStatus1) {
    const refused_start& c = GetParam();
    temporary_directory directory;
    write_file(directory.file("quazzle.dat"), "A|hi\n");
    if (c.prepare) c.prepare(directory.path);
    const directory_contents before = snapshot(directory.path);
    temporary_directory program_directory;
    terminal_options options;
    options.argv = c.argv;
    if (c.unprivileged && !run_unprivileged(options, program_directory, directory.path)) {
        GTEST_SKIP() << "cannot switch to uid " << UNPRIVILEGED;
    }
    options.directory = directory.path.string();
    auto terminal = terminal_start(options);
    if (c.splash_first) {
        ASSERT_TRUE(terminal_wait_for_text(*terminal, "Press any key...", patience()))
            << dump(*terminal);
        terminal_send(*terminal, "x");
    }
    EXPECT_TRUE(terminal_wait_for_text(*terminal, c.message, patience())) << dump(*terminal);
    if (!c.reason.empty()) {
        EXPECT_TRUE(terminal_wait_for_text(*terminal, c.reason, patience())) << dump(*terminal);
    }
    EXPECT_EQ(terminal_wait_exit(*terminal, patience()), 1) << dump(*terminal);
    expect_same_files(snapshot(directory.path), before);
}

INSTANTIATE_TEST_SUITE_P(Fullscreen, RefusedStart, testing::ValuesIn(refused_starts()),
                         [](const testing::TestParamInfo<refused_start>& started) {
                             return started.param.name;
                         });

}  // namespace
