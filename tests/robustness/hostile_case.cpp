/*
 * Plays one case from start to end: lays out a temporary directory, works out what it should hold
 * afterwards, runs the program and compares. The expected files are a snapshot taken just before
 * the run, with the case's own changes laid over it, so a file the case does not mention has to
 * stay as it was. Cases with outside steps go through a started process that is fed piece by
 * piece; the others run in one call.
 */
#include "hostile_case.h"

#include <gtest/gtest.h>

#include <cstring>

namespace fs = std::filesystem;

std::ostream& operator<<(std::ostream& out, const hostile_case& c) {
    return out << c.name;
}

namespace {

// Runs the program, taking the case's outside steps while it runs.
program_result run_with_steps(const hostile_case& c, const std::string& program,
                              const program_options& options, const fs::path& directory) {
    if (c.meanwhile.empty()) return run_program(program, options);
    auto running = start_program(program, options);
    for (const outside_step& step : c.meanwhile) {
        EXPECT_TRUE(wait_for_output(*running, step.output_before))
            << "no " << testing::PrintToString(step.output_before) << " in "
            << testing::PrintToString(running->output_so_far);
        // The files change before the next input goes out, so the program cannot read those lines
        // while the old files are still in place.
        step.act(directory);
        send_input(*running, step.input);
    }
    return finish_program(*running);
}

}  // namespace

void run_case(const hostile_case& c, const std::string& program, std::optional<uid_t> user) {
    temporary_directory directory;
    write_file(directory.file("quazzle.dat"), c.datafile);
    if (c.prepare) c.prepare(directory.path);
    if (c.replace_datafile) {
        fs::remove(directory.path / "quazzle.dat");
        c.replace_datafile(directory.path / "quazzle.dat");
    }
    if (user) hand_over(directory.path, *user);
    directory_contents expected = snapshot(directory.path);
    for (const std::string& name : c.created)
        expected[name] = "";
    for (const auto& [name, bytes] : c.ends_as)
        expected[name] = bytes;
    // Added last and with +=, so the entries follow whatever the snapshot, `created` or `ends_as`
    // put there.
    for (const auto& [name, bytes] : c.taught)
        expected[name] += bytes;

    program_options options;
    options.directory = directory.path.string();
    options.input = c.input;
    options.user = user;
    if (c.adjust) c.adjust(options);
    // Asked after `adjust`, which may set these limits; the skip returns before the program is
    // started.
    if ((options.address_space_limit || options.stack_limit) && running_under_a_checker()) {
        GTEST_SKIP() << "Valgrind and the sanitizers need more memory and stack than the "
                        "limits of this case leave";
    }
    const program_result result = run_with_steps(c, program, options, directory.path);

    EXPECT_FALSE(result.timed_out) << "the program hung";
    EXPECT_EQ(result.signal, c.signal) << "ended by signal " << strsignal(result.signal);
    if (!c.signal) {
        EXPECT_EQ(result.exit_status, c.exit_status);
    }
    if (c.output) {
        EXPECT_EQ(result.output, *c.output);
    } else {
        // An empty `output_has` is found in any output, so a case that sets neither field checks
        // no output.
        EXPECT_NE(result.output.find(c.output_has), std::string::npos)
            << "missing " << testing::PrintToString(c.output_has) << " in " << result.output.size()
            << " bytes of output";
    }
    EXPECT_EQ(result.errors, c.errors);
    expect_same_files(snapshot(directory.path), expected);
}
