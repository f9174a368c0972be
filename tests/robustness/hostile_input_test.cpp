// quazzle-portable under hostile input and hostile surroundings: runs the tables of
// hostile_case.h (HostileInput), and the permission cases, which run as an unprivileged user
// when the tests run as root (Permissions). A new permission case joins permission_cases.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "hostile_case.h"

namespace fs = std::filesystem;

namespace {

// Builds the one list that HostileInput runs: the typing cases first, then the datafile and
// surroundings tables. A name used in two of the tables would clash, since they share one test
// suite.
std::vector<hostile_case> hostile_cases() {
    std::vector<hostile_case> cases = hostile_typing_cases();
    for (auto more : {hostile_datafile_cases, hostile_surroundings_cases}) {
        // The table is kept in a variable because begin() and end() must belong to the same
        // vector; two calls of more() would give iterators into two different ones.
        std::vector<hostile_case> table = more();
        cases.insert(cases.end(), table.begin(), table.end());
    }
    return cases;
}

// Permission cases: as root every file is writable, so they run as an unprivileged user.
std::vector<hostile_case> permission_cases() {
    std::vector<hostile_case> cases;
    // Both files answer "hi", ro.dat with "R" and quazzle.dat with "A", so the expected "A" shows
    // that the refused file did not replace the old one. The entry taught afterwards must land in
    // quazzle.dat.
    cases.push_back({
        .name = "FileAtAReadOnlyFile",
        .datafile = "A|hi\n",
        .input = "/file ro.dat\nhi\n" + teaching_input("kw", "ans"),
        .output = refused("ro.dat") + answered("hi\n", "A") + TAUGHT + END_OF_INPUT,
        .taught = {{"quazzle.dat", entry("kw", "ans")}},
        .prepare =
            [](const fs::path& d) {
                write_file((d / "ro.dat").string(), "R|hi\n");
                // Mode 0444 still allows reading, so the refusal comes from the missing write
                // permission alone.
                fs::permissions(d / "ro.dat", fs::perms(0444));
            },
    });
    cases.push_back({
        .name = "FileInAReadOnlyDirectory",
        .datafile = "A|hi\n",
        .input = "/file locked/new.dat\nhi\n",
        .output = refused("locked/new.dat") + answered("hi\n", "A") + END_OF_INPUT,
        .prepare =
            [](const fs::path& d) {
                fs::create_directory(d / "locked");
                // Mode 0555 lets the directory be entered but no file be created in it.
                fs::permissions(d / "locked", fs::perms(0555));
            },
    });
    // The file could be read, yet the start is expected to fail before "hi" is answered: a
    // datafile that cannot be written to is not accepted.
    cases.push_back({
        .name = "StartupDatafileReadOnly",
        .datafile = "A|hi\n",
        .input = "hi\n",
        .output = ABORTED,
        .errors = aborted_because("Permission denied"),
        .exit_status = 1,
        .prepare = [](const fs::path& d) { fs::permissions(d / "quazzle.dat", fs::perms(0444)); },
    });
    // The empty replace_datafile puts no datafile in place, so the program has to create one,
    // which mode 0555 on its directory denies.
    cases.push_back({
        .name = "StartupDatafileCannotBeCreated",
        .input = "hi\n",
        .output = ABORTED,
        .errors = aborted_because("Permission denied"),
        .exit_status = 1,
        .prepare = [](const fs::path& d) { fs::permissions(d, fs::perms(0555)); },
        .replace_datafile = [](const fs::path&) {},
    });
    // The expected output begins with the answer: neither the banner's text nor a complaint about
    // it may appear.
    cases.push_back({
        .name = "UnreadableBannerIsSkipped",
        .datafile = "A|hi\n",
        .input = "hi\n",
        .output = answered("hi\n", "A") + END_OF_INPUT,
        .prepare =
            [](const fs::path& d) {
                write_file((d / "quazzle.ban").string(), "Secret\n");
                fs::permissions(d / "quazzle.ban", fs::perms::none);
            },
    });
    return cases;
}

// GoogleTest makes this the last part of the test's name, so names must be unique within a suite
// and hold only letters, digits and underscores.
std::string case_name(const testing::TestParamInfo<hostile_case>& info) {
    return info.param.name;
}

class HostileInput : public testing::TestWithParam<hostile_case> {};

TEST_P(HostileInput, NoCrashNoHangNothingLost) {
    run_case(GetParam(), PROGRAM, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Portable, HostileInput, testing::ValuesIn(hostile_cases()), case_name);

class Permissions : public testing::TestWithParam<hostile_case> {};

TEST_P(Permissions, RefusedWithAMessageAndNothingLost) {
    // A user other than root is already bound by file permissions, so the program runs directly,
    // without a copy or a change of user.
    if (geteuid() != 0) {
        run_case(GetParam(), PROGRAM, std::nullopt);
        return;
    }
    if (!can_become_unprivileged()) {
        GTEST_SKIP() << "running as root and cannot switch to uid " << UNPRIVILEGED
                     << ", so file permissions cannot be tested";
    }
    // Declared before the run so that the directory holding the program's copy lasts until
    // run_case has returned.
    temporary_directory program_directory;
    run_case(GetParam(), program_copy_for(PROGRAM, program_directory.path), UNPRIVILEGED);
}

INSTANTIATE_TEST_SUITE_P(Portable, Permissions, testing::ValuesIn(permission_cases()), case_name);

}  // namespace
