// QUAZZLE_SCAN in both built programs: a scan the processor runs is taken without a word; one
// it does not run, or a name of no scan, gets one line on standard error, and the program goes
// on with the widest scan, answering as ever.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keyword_starts.h"
#include "program_run.h"
#include "session_texts.h"
#include "temporary_directory.h"

namespace {

// The scans this build has, the widest first.
std::vector<instruction_set> scans_built() {
    std::vector<instruction_set> built;
    for (const instruction_set set : EVERY_INSTRUCTION_SET) {
        if (std::string(instruction_set_name(set)) != "?") built.insert(built.begin(), set);
    }
    return built;
}

// The widest scan of this processor, as the programs choose it when nothing is named.
std::string widest_scan() {
    for (const instruction_set set : scans_built()) {
        if (instruction_set_available(set)) return instruction_set_name(set);
    }
    return "portable";
}

struct scan_case {
    std::string name;  // QUAZZLE_SCAN
    std::string errors;
};

std::vector<scan_case> scan_cases(const std::string& program) {
    std::vector<scan_case> cases;
    std::string names;
    for (const instruction_set set : scans_built()) {
        const std::string name = instruction_set_name(set);
        names += (names.empty() ? "" : ", ") + name;
        cases.push_back({name, instruction_set_available(set)
                                   ? ""
                                   : program + ": QUAZZLE_SCAN=" + name +
                                         ": not on this processor; the " + widest_scan() +
                                         " scan is used\n"});
    }
    cases.push_back({"avx1024", program + ": QUAZZLE_SCAN=avx1024: no such scan (" + names +
                                    "); the " + widest_scan() + " scan is used\n"});
    return cases;
}

TEST(ScanChoice, BothProgramsTakeTheScanNamedOrSayWhyNot) {
    for (const std::string program : {"quazzle", "quazzle-portable"}) {
        for (const scan_case& c : scan_cases(program)) {
            SCOPED_TRACE(program + " with QUAZZLE_SCAN=" + c.name);
            program_options options;
            options.arguments = {"--version"};
            options.environment = {"QUAZZLE_SCAN=" + c.name};
            const program_result result =
                run_program(program == "quazzle" ? QUAZZLE_PROGRAM : QUAZZLE_PORTABLE, options);
            EXPECT_EQ(result.exit_status, 0);
            EXPECT_TRUE(result.output.starts_with(program + " ")) << result.output;
            EXPECT_EQ(result.errors, c.errors);
        }
    }
}

TEST(ScanChoice, ThePortableProgramAnswersWithEveryScanNamed) {
    for (const scan_case& c : scan_cases("quazzle-portable")) {
        SCOPED_TRACE("QUAZZLE_SCAN=" + c.name);
        temporary_directory directory;
        std::string datafile;
        for (int i = 0; i < 3000; ++i)
            datafile += "Filler " + std::to_string(i) + "|alpha beta, gamma\n";
        write_file(directory.file("quazzle.dat"), datafile + "Found|needle HAY\n");
        program_options options;
        options.directory = directory.path.string();
        options.input = "hay needle\n";
        options.environment = {"QUAZZLE_SCAN=" + c.name};
        const program_result result = run_program(QUAZZLE_PORTABLE, options);
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(result.output, answered("hay needle\n", "Found") + END_OF_INPUT);
        EXPECT_EQ(result.errors, c.errors);
    }
}

}  // namespace
