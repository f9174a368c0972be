// Files that are not what they should be, for quazzle-portable: broken and binary
// datafiles, the datafile changed under its name while the program runs, /file at things
// that are no datafiles, a quazzle.dat that is none at start-up, and banner files that are
// no regular files. A new case of a hostile file joins this table.
#include <filesystem>
#include <string>
#include <vector>

#include "hostile_case.h"

namespace fs = std::filesystem;

// Builds the table that run_case plays. Fields left out keep their defaults, and these are checked
// too: without `errors` standard error must stay empty, without `taught`, `created` or `ends_as`
// the files must not change, and the exit status must be 0. Designated initializers have to follow
// the order in which hostile_case declares its members.
std::vector<hostile_case> hostile_datafile_cases() {
    using namespace std::string_literals;
    std::vector<hostile_case> cases;

    // Datafiles that are not what a datafile should be.
    const std::string bars = std::string(1000, '|') + "\n|\n||\n";
    // The datafile ends with a line end, so the taught entry is appended without one in front. The
    // typed bars are not understood either, although the file is full of them.
    cases.push_back({
        .name = "DatafileOfNothingButBars",
        .datafile = bars,
        .input = "hi\n|\n||\n" + teaching_input("bar", "Bar") + "bar\n",
        .output = not_understood("hi\n") + not_understood("|\n") + not_understood("||\n") + TAUGHT +
                  answered("bar\n", "Bar") + END_OF_INPUT,
        .taught = {{"quazzle.dat", entry("bar", "Bar")}},
    });
    // The only line is 100000 bytes long and unfinished, so the append has to begin with a line
    // end; otherwise the new entry would become the tail of the bars.
    cases.push_back({
        .name = "DatafileOfBarsWithoutALineEnd",
        .datafile = std::string(100000, '|'),
        .input = "hi\n" + teaching_input("bar", "Bar") + "bar\n",
        .output = not_understood("hi\n") + TAUGHT + answered("bar\n", "Bar") + END_OF_INPUT,
        .taught = {{"quazzle.dat", "\n" + entry("bar", "Bar")}},
    });
    // The second character is itself a line end, so each repetition gives two lines: a single
    // blank, then the other delimiters.
    const std::string delimiters = " \n,-!?;:'`";
    // The typed ", ;" holds no word at all, and is answered with an empty reply instead of the
    // not-understood one that "hi" gets.
    cases.push_back({
        .name = "DatafileOfNothingButDelimiters",
        .datafile = repeated(delimiters + "\n", 1000) + "|" + delimiters + "\n",
        .input = "hi\n, ;\n",
        .output = not_understood("hi\n") + command_output("") + END_OF_INPUT,
    });
    // The unfinished last line still counts as an entry, so "hi" finds A. Teaching writes the
    // missing line end first; without it the new entry would run on from "A|hi" and neither could
    // be read back properly.
    cases.push_back({
        .name = "DatafileWithoutAnyLineEnd",
        .datafile = "A|hi",
        .input = "hi\n" + teaching_input("yo", "B") + "yo\n",
        .output = answered("hi\n", "A") + TAUGHT + answered("yo\n", "B") + END_OF_INPUT,
        .taught = {{"quazzle.dat", "\n" + entry("yo", "B")}},
    });
    // The answer shown is cut to 255 bytes, yet the keyword behind the million bytes is still
    // found, so the rest of the long answer has to be skipped and not taken for a new line.
    cases.push_back({
        .name = "DatafileOfOneMegabyteLineWithoutALineEnd",
        .datafile = std::string(1000000, 'x') + "|hi",
        .input = "hi\n",
        .output = answered("hi\n", std::string(255, 'x')) + END_OF_INPUT,
    });
    // 1 << 20 is 1048576 bytes. They are the same in every run, so a failure can be repeated.
    const std::string noise = random_bytes(1 << 20);
    // The reply to "hello there" depends on the noise, so only the output from the teaching
    // onwards is compared. appended() looks at the last byte of the noise to tell whether a line
    // end has to come first.
    cases.push_back({
        .name = "DatafileOfRandomBytes",
        .datafile = noise,
        .input = "hello there\n" + teaching_input("zzkw", "zzanswer") + "zzkw\n",
        .output_has = TAUGHT + answered("zzkw\n", "zzanswer") + END_OF_INPUT,
        .taught = {{"quazzle.dat", appended(noise, "zzkw", "zzanswer")}},
    });
    // The bytes of the program under test itself, which change with each build; hence again a
    // piece of the output and appended() instead of fixed texts.
    const std::string executable = read_file(PROGRAM);
    cases.push_back({
        .name = "DatafileThatIsAnExecutable",
        .datafile = executable,
        .input = "hello there\n" + teaching_input("zzkw", "zzanswer") + "zzkw\n",
        .output_has = TAUGHT + answered("zzkw\n", "zzanswer") + END_OF_INPUT,
        .taught = {{"quazzle.dat", appended(executable, "zzkw", "zzanswer")}},
    });
    // The carriage return stays part of the last keyword on each line. So "hi" matches only B,
    // whose "hi" is followed by a blank; "there" matches nothing, since B holds "there\r"; and
    // "hi\r" matches A.
    cases.push_back({
        .name = "CrlfDatafileKeepsTheCarriageReturns",
        .datafile = "A|hi\r\nB|hi there\r\n",
        .input = "hi\nthere\nhi\r\n",
        .output = answered("hi\n", "B") + not_understood("there\n") + answered("hi\r\n", "A") +
                  END_OF_INPUT,
    });
    // "/new\r" is not the command /new, so no dialogue starts, and "kw" and "ans" are answered as
    // ordinary lines. "/quit\r" does not quit either: the run goes on until the input ends.
    cases.push_back({
        .name = "CrlfInputMakesNoCommands",
        .datafile = "A|hi\n",
        .input = "/new\r\nkw\r\nans\r\n/quit\r\n",
        .output = NOT_DEFINED + not_understood("kw\r\n") + not_understood("ans\r\n") + NOT_DEFINED +
                  END_OF_INPUT,
    });

    // The datafile changed under its name while the program runs: it is found by its name
    // for every line answered and every entry taught.
    cases.push_back({
        .name = "EditorRenamesANewDatafileOverIt",
        .datafile = "Old|base\n",
        .input = teaching_input("first", "First taught"),
        .meanwhile = {{TAUGHT,
                       [](const fs::path& d) {
                           // Written under another name and then renamed, as the rename swaps the
                           // whole file in at once and the program never meets a half-written one.
                           // The entry taught first goes away with the old file, so "first" is not
                           // understood later, while "second" is added to the new file.
                           write_file((d / "new").string(), "Base edited.|base\n");
                           fs::rename(d / "new", d / "quazzle.dat");
                       },
                       teaching_input("second", "Second taught") + "base\nsecond\nfirst\n"}},
        .output = TAUGHT + TAUGHT + answered("base\n", "Base edited.") +
                  answered("second\n", "Second taught") + not_understood("first\n") + END_OF_INPUT,
        .ends_as = {{"quazzle.dat", "Base edited.|base\n"}},
        .taught = {{"quazzle.dat", entry("second", "Second taught")}},
    });
    // With the file gone "hi" is no longer understood, and teaching makes the file anew. `ends_as`
    // sets the expected content to empty first; otherwise the taught entry would be expected after
    // "Old|hi\n" from the snapshot.
    cases.push_back({
        .name = "DatafileDeleted",
        .datafile = "Old|hi\n",
        .input = "hi\n",
        .meanwhile = {{answered("hi\n", "Old"),
                       [](const fs::path& d) { fs::remove(d / "quazzle.dat"); },
                       "hi\n" + teaching_input("kw", "Taught") + "kw\n"}},
        .output = answered("hi\n", "Old") + not_understood("hi\n") + TAUGHT +
                  answered("kw\n", "Taught") + END_OF_INPUT,
        .ends_as = {{"quazzle.dat", ""}},
        .taught = {{"quazzle.dat", entry("kw", "Taught")}},
    });
    // Unlike a deleted datafile, a directory under the name does not take the old entries away:
    // "hi" is still answered after the failed teaching. moved.dat is expected unchanged, which
    // shows that the refused entry did not end up in the renamed file either.
    cases.push_back({
        .name = "DatafileReplacedByADirectory",
        .datafile = "Old|hi\n",
        .input = "hi\n",
        .meanwhile = {{answered("hi\n", "Old"),
                       [](const fs::path& d) {
                           fs::rename(d / "quazzle.dat", d / "moved.dat");
                           fs::create_directory(d / "quazzle.dat");
                       },
                       teaching_input("kw", "ans") + "hi\n"}},
        .output = answered("hi\n", "Old") +
                  command_output(TEACHING_PROMPTS +
                                 ">> Could not write to the datafile. Nothing was added.\n") +
                  answered("hi\n", "Old") + END_OF_INPUT,
        .ends_as = {{"quazzle.dat", "(directory)"}, {"moved.dat", "Old|hi\n"}},
    });

    // /file at things that are not datafiles: refused at once, the old datafile stays.
    cases.push_back({
        .name = "FileAtADirectory",
        .datafile = "A|hi\n",
        .input = "/file sub\n/file .\n/file /\nhi\n",
        .output =
            refused("sub") + refused(".") + refused("/") + answered("hi\n", "A") + END_OF_INPUT,
        .prepare = [](const fs::path& d) { fs::create_directory(d / "sub"); },
    });
    // Nothing ever opens the other end of this FIFO, so a plain blocking open would wait for ever
    // and the case would fail as a hang.
    cases.push_back({
        .name = "FileAtAFifo",
        .datafile = "A|hi\n",
        .input = "/file pipe\nhi\n",
        .output = refused("pipe") + answered("hi\n", "A") + END_OF_INPUT,
        .prepare = [](const fs::path& d) { make_fifo(d / "pipe"); },
    });
    // One device that never ends, one that is always empty, and the program's own input. The last
    // "hi" also shows that trying /dev/stdin used up none of the lines still to be read.
    cases.push_back({
        .name = "FileAtDevices",
        .datafile = "A|hi\n",
        .input = "/file /dev/zero\n/file /dev/null\n/file /dev/stdin\nhi\n",
        .output = refused("/dev/zero") + refused("/dev/null") + refused("/dev/stdin") +
                  answered("hi\n", "A") + END_OF_INPUT,
    });
    // The name of a /file line too long for one read may be cut: it is refused, and no
    // file is made under the cut name.
    const std::string long_name(394, 'n');
    // "/file " takes 6 of the 253 bytes of a read, which leaves 247 for the name. The other 147
    // characters and the line end arrive with the next read and are answered as a line of their
    // own. A name of 247 bytes is within the usual Linux limit of 255, so the file system would
    // not have refused it.
    cases.push_back({
        .name = "FileLineOf400Characters",
        .datafile = "A|hi\n",
        .input = "/file " + long_name + "\nhi\n",
        .output = refused(long_name.substr(0, 247)) + not_understood(long_name.substr(247) + "\n") +
                  answered("hi\n", "A") + END_OF_INPUT,
    });
    // A name that fills the read whole is no cut name: only the line end, or a blank and
    // what follows it, come with the next read.
    const std::string name_filling_the_read(247, 'n');
    // 6 + 247 = 253: the name ends exactly where the read does.
    const std::string now_accessing =
        command_output(">> Now accessing '" + name_filling_the_read + "'.\n");
    // The line end left over is read as an empty line, hence the empty reply. After that "hi" is
    // not understood, because the datafile now in use is the new, empty one.
    cases.push_back({
        .name = "FileNameOf247Characters",
        .datafile = "A|hi\n",
        .input = "/file " + name_filling_the_read + "\nhi\n",
        .output = now_accessing + command_output("") + not_understood("hi\n") + END_OF_INPUT,
        .created = {name_filling_the_read},
    });
    // The blank at the start of the next read shows that the name was complete, so the switch
    // happens and " more" is answered as a typed line.
    cases.push_back({
        .name = "FileNameOf247CharactersThenAWord",
        .datafile = "A|hi\n",
        .input = "/file " + name_filling_the_read + " more\nhi\n",
        .output = now_accessing + not_understood(" more\n") + not_understood("hi\n") + END_OF_INPUT,
        .created = {name_filling_the_read},
    });
    // A missing file is created, as in the two cases above, but a missing directory is not.
    cases.push_back({
        .name = "FileInAMissingDirectory",
        .datafile = "A|hi\n",
        .input = "/file missing/x.dat\nhi\n",
        .output = refused("missing/x.dat") + answered("hi\n", "A") + END_OF_INPUT,
    });
    cases.push_back({
        .name = "FileAtALinkToALinkToADevice",
        .datafile = "A|hi\n",
        .input = "/file zero\nhi\n",
        .output = refused("zero") + answered("hi\n", "A") + END_OF_INPUT,
        .prepare =
            [](const fs::path& d) {
                // The first argument is the target, the second the link. "device" is relative to
                // the directory of the link, so zero leads to device and from there to /dev/zero;
                // looking at the first link alone would not reveal the device.
                fs::create_symlink("/dev/zero", d / "device");
                fs::create_symlink("device", d / "zero");
            },
    });

    // A quazzle.dat that is no datafile ends the program at start-up.
    struct unusable_datafile {
        const char* name;
        // A plain function pointer, so the lambdas below must not capture anything; make_fifo fits
        // as it is. It gets the path of the datafile itself, which run_case has removed just
        // before.
        void (*make)(const fs::path& datafile);
        const char* reason;
    };
    // Each element names its type, since the type of the list in a range-based for cannot be
    // deduced from bare nested braces.
    for (const unusable_datafile& unusable : {
             unusable_datafile{"StartupDatafileIsADirectory",
                               [](const fs::path& f) { fs::create_directory(f); },
                               "Is a directory"},
             unusable_datafile{"StartupDatafileIsAFifo", make_fifo, "Not a regular file"},
             unusable_datafile{"StartupDatafileLinksToDevZero",
                               [](const fs::path& f) { fs::create_symlink("/dev/zero", f); },
                               "Not a regular file"},
             unusable_datafile{
                 "StartupDatafileInAMissingDirectory",
                 [](const fs::path& f) { fs::create_symlink("missing/quazzle.dat", f); },
                 "No such file or directory"},
         }) {
        // "hi" is never answered: the output ends with the refusal, without even the text for the
        // end of input. The reason goes to standard error, and the snapshot check makes sure that
        // the unusable file is left in place.
        cases.push_back({
            .name = unusable.name,
            .input = "hi\n",
            .output = ABORTED,
            .errors = aborted_because(unusable.reason),
            .exit_status = 1,
            .replace_datafile = unusable.make,
        });
    }

    // A banner file that is no regular file is not shown; start-up neither waits for a
    // FIFO's writer nor copies /dev/zero for ever.
    struct unusable_banner {
        const char* name;
        // Gets the directory, not a file path as above, because it serves as `prepare`: the banner
        // is put beside a good datafile, which stays.
        void (*make)(const fs::path& directory);
    };
    for (const unusable_banner& unusable : {
             unusable_banner{"BannerIsAFifo",
                             [](const fs::path& d) { make_fifo(d / "quazzle.ban"); }},
             unusable_banner{
                 "BannerLinksToDevZero",
                 [](const fs::path& d) { fs::create_symlink("/dev/zero", d / "quazzle.ban"); }},
             unusable_banner{"BannerIsADirectory",
                             [](const fs::path& d) { fs::create_directory(d / "quazzle.ban"); }},
         }) {
        // The output begins directly with the answer to "hi", so neither a piece of a banner nor a
        // complaint about it may come before, and the program still ends normally.
        cases.push_back({
            .name = unusable.name,
            .datafile = "A|hi\n",
            .input = "hi\n",
            .output = answered("hi\n", "A") + END_OF_INPUT,
            .prepare = unusable.make,
        });
    }
    return cases;
}
