// quazzle-portable under hostile input and hostile surroundings. Every case runs the built
// program in a fresh directory through real pipes and checks its exact output (or a piece of
// it where the output is too big to spell out), its exit status, that it neither crashed nor
// hung, that it wrote nothing to standard error but the reason a start-up failed, and that
// no file in the directory changed except by the entries the run taught.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "hostile_files.h"
#include "program_run.h"
#include "session_texts.h"
#include "temporary_directory.h"

namespace fs = std::filesystem;

namespace {

const std::string PROGRAM = QUAZZLE_PORTABLE;

// Done to the directory from outside while the program runs: once its output holds
// `output_before`, `act` changes the files, and then `input` is sent.
struct outside_step {
    std::string output_before;
    void (*act)(const fs::path& directory);
    std::string input;
};

struct hostile_case {
    std::string name{};
    std::string datafile{};                        // quazzle.dat before the run
    std::string input{};                           // standard input
    std::vector<outside_step> meanwhile{};         // taken after `input`, in order
    std::optional<std::string> output{};           // the exact standard output, or
    std::string output_has{};                      // a piece of it
    std::string errors{};                          // the exact standard error
    std::map<std::string, std::string> ends_as{};  // files as the outside steps leave them
    std::map<std::string, std::string> taught{};   // what the run appends, by file name
    std::vector<std::string> created{};            // files the run creates (empty, then taught)
    int exit_status = 0;
    int signal = 0;                                       // the signal that is to end it
    void (*prepare)(const fs::path&) = nullptr;           // more files in the directory
    void (*replace_datafile)(const fs::path&) = nullptr;  // puts something else there
    void (*adjust)(program_options&) = nullptr;           // how the program is started
};

// Runs the program, taking the case's outside steps while it runs.
program_result run_with_steps(const hostile_case& c, const std::string& program,
                              const program_options& options, const fs::path& directory) {
    if (c.meanwhile.empty()) return run_program(program, options);
    auto running = start_program(program, options);
    for (const outside_step& step : c.meanwhile) {
        EXPECT_TRUE(wait_for_output(*running, step.output_before))
            << "no " << testing::PrintToString(step.output_before) << " in "
            << testing::PrintToString(running->output_so_far);
        step.act(directory);
        send_input(*running, step.input);
    }
    return finish_program(*running);
}

std::ostream& operator<<(std::ostream& out, const hostile_case& c) {
    return out << c.name;
}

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
    for (const auto& [name, bytes] : c.taught)
        expected[name] += bytes;

    program_options options;
    options.directory = directory.path.string();
    options.input = c.input;
    options.user = user;
    if (c.adjust) c.adjust(options);
    const program_result result = run_with_steps(c, program, options, directory.path);

    EXPECT_FALSE(result.timed_out) << "the program hung";
    EXPECT_EQ(result.signal, c.signal) << "ended by signal " << strsignal(result.signal);
    if (!c.signal) {
        EXPECT_EQ(result.exit_status, c.exit_status);
    }
    if (c.output) {
        EXPECT_EQ(result.output, *c.output);
    } else {
        EXPECT_NE(result.output.find(c.output_has), std::string::npos)
            << "missing " << testing::PrintToString(c.output_has) << " in " << result.output.size()
            << " bytes of output";
    }
    EXPECT_EQ(result.errors, c.errors);
    expect_same_files(snapshot(directory.path), expected);
}

std::string repeated(const std::string& text, std::size_t times) {
    std::string result;
    for (std::size_t i = 0; i < times; ++i)
        result += text;
    return result;
}

// The output for one typed line of any length: the program takes it in pieces of 253 bytes
// (the last one with the line end), and answers each as a line of its own with `reply_for`.
template <class ReplyFor>
std::string answered_in_pieces(const std::string& line, ReplyFor reply_for) {
    std::string output;
    for (std::size_t at = 0; at < line.size(); at += 253) {
        const std::string piece = line.substr(at, 253);
        output += reply_for(piece);
    }
    return output;
}

// What appending one entry to `datafile` writes: a line end first where the file lacks one.
std::string appended(const std::string& datafile, const std::string& keywords,
                     const std::string& answer) {
    const bool needs_line_end = !datafile.empty() && datafile.back() != '\n';
    return (needs_line_end ? "\n" : "") + entry(keywords, answer);
}

const std::string NOT_DEFINED = command_output(NOT_A_COMMAND);

std::string refused(const std::string& name) {
    return command_output(datafile_refused(name));
}

const std::string ABORTED = START_REFUSED;

// The line on standard error that follows ABORTED.
std::string aborted_because(const std::string& reason) {
    return "quazzle-portable: quazzle.dat: " + reason + "\n";
}

const std::string HELP = command_output(PORTABLE_HELP);

// A line with every byte from 128 to 255: one word, since none of them is a delimiter.
std::string high_bytes() {
    std::string bytes;
    for (int b = 128; b <= 255; ++b)
        bytes += static_cast<char>(b);
    return bytes;
}

// The size of a datafile that has reached the file-size limit.
constexpr rlim_t FULL_SIZE = 4096;

std::vector<hostile_case> hostile_cases() {
    using namespace std::string_literals;
    std::vector<hostile_case> cases;

    // Bytes nobody types.
    cases.push_back({
        .name = "NulBytesAreOrdinaryBytes",
        .datafile = "A\0B|x\0y\n"s,
        .input = "x\0y\n\0\n"s,
        .output = answered("x\0y\n"s, "A\0B"s) + not_understood("\0\n"s) + END_OF_INPUT,
    });
    cases.push_back({
        .name = "NulByteInAFileName",
        .datafile = "A|hi\n",
        .input = "/file a\0b\nhi\n"s,
        .output = refused("a\0b"s) + answered("hi\n", "A") + END_OF_INPUT,
    });
    cases.push_back({
        .name = "Bytes128To255",
        .datafile = "High|" + high_bytes() + "\n",
        .input = high_bytes() + "\n",
        .output = answered(high_bytes() + "\n", "High") + END_OF_INPUT,
    });
    cases.push_back({
        .name = "InvalidUtf8IsNotFoldedAndCanBeTaught",
        .datafile = "\xff\xfe|\xc3\x28 \xed\xa0\x80\n\xc3\xa9|\xc3\x89\n",
        .input = "\xc3\x28\n\xc3\xa9\n" + teaching_input("\xff\xc0", "\x80\x81") + "\xff\xc0\n",
        .output = answered("\xc3\x28\n", "\xff\xfe") + not_understood("\xc3\xa9\n") + TAUGHT +
                  answered("\xff\xc0\n", "\x80\x81") + END_OF_INPUT,
        .taught = {{"quazzle.dat", entry("\xff\xc0", "\x80\x81")}},
    });

    // Lines far beyond the limits.
    const std::string a253(253, 'a');
    const std::string long_line = std::string(100000, 'a') + "\n";
    cases.push_back({
        .name = "LineOf100000CharactersIsTakenInPieces",
        .datafile = "Long|" + a253 + "\n",
        .input = long_line,
        .output = answered_in_pieces(long_line,
                                     [&](const std::string& piece) {
                                         return piece == a253 ? answered(piece, "Long")
                                                              : not_understood(piece);
                                     }) +
                  END_OF_INPUT,
    });
    const std::string blank_line = std::string(100000, ' ') + "\n";
    cases.push_back({
        .name = "LineOf100000BlanksHasNoWords",
        .datafile = "A|hi\n",
        .input = blank_line,
        .output =
            answered_in_pieces(blank_line, [](const std::string&) { return "\n"s; }) + END_OF_INPUT,
    });
    const std::string k253(253, 'k');
    cases.push_back({
        .name = "TeachingWithA1000CharacterLine",
        .datafile = "",
        .input = "/new\n" + std::string(1000, 'k') + "\n",
        .output = TAUGHT + answered(k253, k253) + not_understood(std::string(241, 'k') + "\n") +
                  END_OF_INPUT,
        .taught = {{"quazzle.dat", entry(k253, k253)}},
    });

    // Datafiles that are not what a datafile should be.
    const std::string bars = std::string(1000, '|') + "\n|\n||\n";
    cases.push_back({
        .name = "DatafileOfNothingButBars",
        .datafile = bars,
        .input = "hi\n|\n||\n" + teaching_input("bar", "Bar") + "bar\n",
        .output = not_understood("hi\n") + not_understood("|\n") + not_understood("||\n") + TAUGHT +
                  answered("bar\n", "Bar") + END_OF_INPUT,
        .taught = {{"quazzle.dat", entry("bar", "Bar")}},
    });
    cases.push_back({
        .name = "DatafileOfBarsWithoutALineEnd",
        .datafile = std::string(100000, '|'),
        .input = "hi\n" + teaching_input("bar", "Bar") + "bar\n",
        .output = not_understood("hi\n") + TAUGHT + answered("bar\n", "Bar") + END_OF_INPUT,
        .taught = {{"quazzle.dat", "\n" + entry("bar", "Bar")}},
    });
    const std::string delimiters = " \n,-!?;:'`";
    cases.push_back({
        .name = "DatafileOfNothingButDelimiters",
        .datafile = repeated(delimiters + "\n", 1000) + "|" + delimiters + "\n",
        .input = "hi\n, ;\n",
        .output = not_understood("hi\n") + command_output("") + END_OF_INPUT,
    });
    cases.push_back({
        .name = "DatafileWithoutAnyLineEnd",
        .datafile = "A|hi",
        .input = "hi\n" + teaching_input("yo", "B") + "yo\n",
        .output = answered("hi\n", "A") + TAUGHT + answered("yo\n", "B") + END_OF_INPUT,
        .taught = {{"quazzle.dat", "\n" + entry("yo", "B")}},
    });
    cases.push_back({
        .name = "DatafileOfOneMegabyteLineWithoutALineEnd",
        .datafile = std::string(1000000, 'x') + "|hi",
        .input = "hi\n",
        .output = answered("hi\n", std::string(255, 'x')) + END_OF_INPUT,
    });
    const std::string noise = random_bytes(1 << 20);
    cases.push_back({
        .name = "DatafileOfRandomBytes",
        .datafile = noise,
        .input = "hello there\n" + teaching_input("zzkw", "zzanswer") + "zzkw\n",
        .output_has = TAUGHT + answered("zzkw\n", "zzanswer") + END_OF_INPUT,
        .taught = {{"quazzle.dat", appended(noise, "zzkw", "zzanswer")}},
    });
    const std::string executable = read_file(PROGRAM);
    cases.push_back({
        .name = "DatafileThatIsAnExecutable",
        .datafile = executable,
        .input = "hello there\n" + teaching_input("zzkw", "zzanswer") + "zzkw\n",
        .output_has = TAUGHT + answered("zzkw\n", "zzanswer") + END_OF_INPUT,
        .taught = {{"quazzle.dat", appended(executable, "zzkw", "zzanswer")}},
    });
    cases.push_back({
        .name = "CrlfDatafileKeepsTheCarriageReturns",
        .datafile = "A|hi\r\nB|hi there\r\n",
        .input = "hi\nthere\nhi\r\n",
        .output = answered("hi\n", "B") + not_understood("there\n") + answered("hi\r\n", "A") +
                  END_OF_INPUT,
    });
    cases.push_back({
        .name = "CrlfInputMakesNoCommands",
        .datafile = "A|hi\n",
        .input = "/new\r\nkw\r\nans\r\n/quit\r\n",
        .output = NOT_DEFINED + not_understood("kw\r\n") + not_understood("ans\r\n") + NOT_DEFINED +
                  END_OF_INPUT,
    });

    // Input that ends in the middle of a teaching dialogue: the program ends as /quit does.
    cases.push_back({
        .name = "InputEndsAfterNew",
        .datafile = "A|hi\n",
        .input = "/new\n",
        .output =
            ">> Quazzle. Add keywords and answer to datafile.\n>> Enter keywords: " + END_OF_INPUT,
    });
    cases.push_back({
        .name = "InputEndsAfterTheKeywords",
        .datafile = "A|hi\n",
        .input = "/new\nkw\n",
        .output = ">> Quazzle. Add keywords and answer to datafile.\n>> Enter keywords: \n"
                  ">> Enter answer: " +
                  END_OF_INPUT,
    });
    cases.push_back({
        .name = "InputEndsInsideTheKeywords",
        .datafile = "A|hi\n",
        .input = "/new\nkw",
        .output = ">> Quazzle. Add keywords and answer to datafile.\n>> Enter keywords: \n"
                  ">> Enter answer: " +
                  END_OF_INPUT,
    });
    // The last line of piped input is a line even without its line end.
    cases.push_back({
        .name = "InputEndsInsideTheAnswer",
        .datafile = "A|hi\n",
        .input = "/new\nkw\nans",
        .output = TEACHING_PROMPTS + ">> OK.\n" + "\n" + END_OF_INPUT,
        .taught = {{"quazzle.dat", entry("kw", "ans")}},
    });

    // Standard input and output that are not there.
    cases.push_back({
        .name = "StandardInputClosed",
        .datafile = "/new\nkw\nans\n",
        .input = "",
        .output = END_OF_INPUT,
        .adjust = [](program_options& o) { o.close_input = true; },
    });
    // Output that cannot be written is lost; the program goes on and stores what it is
    // taught, then says on standard error that its output was lost and ends with status 1.
    // Like any filter, it dies of SIGPIPE at its first write to a pipe nobody reads; it
    // writes before it reads each line, so nothing half-typed is stored.
    struct lost_output {
        const char* name;
        void (*adjust)(program_options&);
        const char* reason;  // empty: ended by SIGPIPE
    };
    for (const lost_output& lost : {
             lost_output{"StandardOutputClosed", [](program_options& o) { o.close_output = true; },
                         "Bad file descriptor"},
             lost_output{"StandardOutputFull",
                         [](program_options& o) { o.output_to_full_device = true; },
                         "No space left on device"},
             lost_output{"StandardOutputReaderGone",
                         [](program_options& o) { o.output_reader_gone = true; }, ""},
         }) {
        const bool killed = std::string(lost.reason).empty();
        hostile_case c{
            .name = lost.name,
            .datafile = "A|hi\n",
            .input = "hi\n/help\n" + teaching_input("kw", "ans") + "kw\n",
            .output = "",
            .exit_status = 1,
            .signal = killed ? SIGPIPE : 0,
            .adjust = lost.adjust,
        };
        if (!killed) {
            c.errors = std::string("quazzle-portable: could not write to standard output: ") +
                       lost.reason + "\n";
            c.taught = {{"quazzle.dat", entry("kw", "ans")}};
        }
        cases.push_back(c);
    }

    // A file-size limit the datafile has already reached: the append fails, the program
    // says so and goes on, though SIGXFSZ would end it at its default action. (The limit
    // leaves room for the few small files Valgrind writes when it starts.)
    cases.push_back({
        .name = "DatafileAtTheFileSizeLimit",
        .datafile = "A|hi\n" + std::string(FULL_SIZE - 6, 'x') + "\n",
        .input = teaching_input("kw", "ans") + "hi\nkw\n",
        .output = command_output(TEACHING_PROMPTS +
                                 ">> Could not write to the datafile. Nothing was added.\n") +
                  answered("hi\n", "A") + not_understood("kw\n") + END_OF_INPUT,
        .adjust =
            [](program_options& o) {
                o.file_size_limit = FULL_SIZE;
                o.file_size_signal_default = true;
            },
    });

    // The datafile changed under its name while the program runs: it is found by its name
    // for every line answered and every entry taught.
    cases.push_back({
        .name = "EditorRenamesANewDatafileOverIt",
        .datafile = "Old|base\n",
        .input = teaching_input("first", "First taught"),
        .meanwhile = {{TAUGHT,
                       [](const fs::path& d) {
                           write_file((d / "new").string(), "Base edited.|base\n");
                           fs::rename(d / "new", d / "quazzle.dat");
                       },
                       teaching_input("second", "Second taught") + "base\nsecond\nfirst\n"}},
        .output = TAUGHT + TAUGHT + answered("base\n", "Base edited.") +
                  answered("second\n", "Second taught") + not_understood("first\n") + END_OF_INPUT,
        .ends_as = {{"quazzle.dat", "Base edited.|base\n"}},
        .taught = {{"quazzle.dat", entry("second", "Second taught")}},
    });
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
    cases.push_back({
        .name = "FileAtAFifo",
        .datafile = "A|hi\n",
        .input = "/file pipe\nhi\n",
        .output = refused("pipe") + answered("hi\n", "A") + END_OF_INPUT,
        .prepare = [](const fs::path& d) { make_fifo(d / "pipe"); },
    });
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
    cases.push_back({
        .name = "FileLineOf400Characters",
        .datafile = "A|hi\n",
        .input = "/file " + long_name + "\nhi\n",
        .output = refused(long_name.substr(0, 247)) + not_understood(long_name.substr(247) + "\n") +
                  answered("hi\n", "A") + END_OF_INPUT,
    });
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
                fs::create_symlink("/dev/zero", d / "device");
                fs::create_symlink("device", d / "zero");
            },
    });

    // A quazzle.dat that is no datafile ends the program at start-up.
    struct unusable_datafile {
        const char* name;
        void (*make)(const fs::path& datafile);
        const char* reason;
    };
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
        cases.push_back({
            .name = unusable.name,
            .datafile = "A|hi\n",
            .input = "hi\n",
            .output = answered("hi\n", "A") + END_OF_INPUT,
            .prepare = unusable.make,
        });
    }

    // Ordinary sessions, here to be run under the memory checker as well.
    cases.push_back({
        .name = "SessionWithEveryCommand",
        .datafile = "Hi there|hi hello\nHowdy|hello\n",
        .input = "hi\n/debug\nhello hi\n/debug\n" + teaching_input("greet", "Greetings") +
                 "greet\n/help\n/join #x\n/msg bob\n/system\n/clear\n/nosuch\n"
                 "/file other.dat\nhi\n" +
                 teaching_input("x", "Other") + "/new\n\n/file quazzle.dat\nx\n/file\n",
        .output = "Welcome\n" + answered("hi\n", "Hi there") +
                  command_output(">> Debug mode is now: ON\n") +
                  answered("hello hi\n",
                           ">> Keyword(s) match(es) 2 answer(s): (hits) \n"
                           ">> 1: 'Hi there' (2)\n"
                           ">> 2: 'Howdy' (1)\n"
                           ">> (Answer selected is:)\n"
                           "Hi there") +
                  command_output(">> Debug mode is now: OFF\n") + TAUGHT +
                  answered("greet\n", "Greetings") + HELP +
                  command_output(">> These commands are not very useful in this program.\n") +
                  command_output(">> These commands are not very useful in this program.\n") +
                  command_output(
                      "Sorry, but this is not avaliable in this system independent version.\n") +
                  command_output("") + NOT_DEFINED +
                  command_output(">> Now accessing 'other.dat'.\n") + not_understood("hi\n") +
                  TAUGHT +
                  command_output(">> Quazzle. Add keywords and answer to datafile.\n"
                                 ">> Enter keywords: \n>> Canceled.\n") +
                  command_output(">> Now accessing 'quazzle.dat'.\n") + not_understood("x\n") +
                  command_output(">> Wrong number of arguments.\n"
                                 ">> Usage is: /file <filename>\n") +
                  END_OF_INPUT,
        .taught = {{"quazzle.dat", entry("greet", "Greetings")},
                   {"other.dat", entry("x", "Other")}},
        .created = {"other.dat"},
        .prepare = [](const fs::path& d) { write_file((d / "quazzle.ban").string(), "Welcome\n"); },
    });
    cases.push_back({
        .name = "SessionEndedByQuit",
        .datafile = "A|hi\n",
        .input = "hi\n/quit\nhi\n",
        .output = answered("hi\n", "A") + "\n",
    });
    return cases;
}

// Permission cases: as root every file is writable, so they run as an unprivileged user.
std::vector<hostile_case> permission_cases() {
    std::vector<hostile_case> cases;
    cases.push_back({
        .name = "FileAtAReadOnlyFile",
        .datafile = "A|hi\n",
        .input = "/file ro.dat\nhi\n" + teaching_input("kw", "ans"),
        .output = refused("ro.dat") + answered("hi\n", "A") + TAUGHT + END_OF_INPUT,
        .taught = {{"quazzle.dat", entry("kw", "ans")}},
        .prepare =
            [](const fs::path& d) {
                write_file((d / "ro.dat").string(), "R|hi\n");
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
                fs::permissions(d / "locked", fs::perms(0555));
            },
    });
    cases.push_back({
        .name = "StartupDatafileReadOnly",
        .datafile = "A|hi\n",
        .input = "hi\n",
        .output = ABORTED,
        .errors = aborted_because("Permission denied"),
        .exit_status = 1,
        .prepare = [](const fs::path& d) { fs::permissions(d / "quazzle.dat", fs::perms(0444)); },
    });
    cases.push_back({
        .name = "StartupDatafileCannotBeCreated",
        .input = "hi\n",
        .output = ABORTED,
        .errors = aborted_because("Permission denied"),
        .exit_status = 1,
        .prepare = [](const fs::path& d) { fs::permissions(d, fs::perms(0555)); },
        .replace_datafile = [](const fs::path&) {},
    });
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
    if (geteuid() != 0) {
        run_case(GetParam(), PROGRAM, std::nullopt);
        return;
    }
    if (!can_become_unprivileged()) {
        GTEST_SKIP() << "running as root and cannot switch to uid " << UNPRIVILEGED
                     << ", so file permissions cannot be tested";
    }
    temporary_directory program_directory;
    run_case(GetParam(), program_copy_for(PROGRAM, program_directory.path), UNPRIVILEGED);
}

INSTANTIATE_TEST_SUITE_P(Portable, Permissions, testing::ValuesIn(permission_cases()), case_name);

}  // namespace
