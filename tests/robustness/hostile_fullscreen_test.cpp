// The full-screen program under hostile datafiles, hostile typing and /file at things that
// are no datafiles, on a real pseudo-terminal read through a terminal emulator. Every case
// checks that the program shows what is due, still answers afterwards (it is taught a probe
// entry and asked for it), ends with status 0, and that no file in its directory changed
// except by the entries it was taught. A new hostile case joins fullscreen_cases.
#include <gtest/gtest.h>

#include "hostile_fullscreen.h"

namespace {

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

const std::string PROBE_ENTRY = "Probe answer|zzprobe\n";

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
    // The longest name a line leaves room for is taken whole.
    const std::string long_name(247, 'n');
    cases.push_back({
        .name = "FileNameOf247Characters",
        .datafile = "Old answer|hi\n",
        .steps = {{"/file " + long_name + "\r", ">> Now accessing '" + long_name.substr(0, 62)},
                  {"hi\r", FALLBACK_ROW},
                  {"/file quazzle.dat\r", ">> Now accessing 'quazzle.dat'."}},
        .ends_as = {{long_name, ""}},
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

}  // namespace
