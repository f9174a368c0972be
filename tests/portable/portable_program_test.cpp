// quazzle-portable as a user meets it: the built program through real pipes and a real
// pseudo-terminal, in a fresh directory with real files: the dialogue, the banner, long
// lines, the commands and teaching. Hostile input is hostile_input_test.cpp's; the command
// line's options are command_line_test.cpp's.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "program_run.h"
#include "session_texts.h"
#include "temporary_directory.h"

using namespace std::string_literals;

namespace {

// Terminal runs are expected to start with this text, ahead of the banner; pipe runs never show
// it.
const std::string SPLASH =
    "Quazzle version 1.1i\nThe do-it-yourself-offline IRC\n\n\n\n"
    "(c) 2026 The Quazzle developers\nFree software, MIT licence\n\n\n\n\nPress any key...\n";

// GoogleTest builds a new fixture for each test, so tests share no files. Within one test the
// directory stays, so a later run sees what an earlier one stored.
class PortableProgram : public ::testing::Test {
protected:
    temporary_directory directory;

    std::string datafile() const { return directory.file("quazzle.dat"); }

    // Overwrites the directory and the input in the options it is given; other settings, such as
    // file_size_limit, reach the program as the test chose them.
    program_result run(const std::string& input, program_options options = {}) {
        options.directory = directory.path.string();
        options.input = input;
        return run_program(QUAZZLE_PORTABLE, options);
    }

    // Runs a pipe session and expects a normal end.
    std::string session(const std::string& input) {
        // EXPECT rather than ASSERT lets the function go on after a failure and return the output,
        // so the caller's comparison is reported too.
        const program_result result = run(input);
        EXPECT_EQ(result.exit_status, 0) << result.output;
        EXPECT_EQ(result.errors, "");
        return result.output;
    }
};

TEST_F(PortableProgram, AnswersThroughAPipeWithEchoAndALineEndAfterEveryLine) {
    write_file(datafile(), "Hello, you!|hi hello\nBye.|bye\n");
    write_file(directory.file("quazzle.ban"), "Welcome\n");
    // Through a pipe the ">" belongs to the echo of an answered line. The empty line therefore
    // gives a bare line end, "/quit" is not echoed, and the last "\n" is what the program writes
    // when it ends.
    EXPECT_EQ(session("hi\n\nwhat now\nbye\n/quit\n"),
              "Welcome\n"
              ">hi\nHello, you!\n"
              "\n"
              ">what now\n" +
                  FALLBACK + "\n" +
                  ">bye\nBye.\n"
                  "\n");
}

TEST_F(PortableProgram, OnATerminalShowsSplashAndPromptButNoEcho) {
    write_file(datafile(), "Hello!|hi\n");
    write_file(directory.file("quazzle.ban"), "Banner\n");
    program_options options;
    options.directory = directory.path.string();
    options.input = "hi\n/quit\n";
    const program_result result = run_program_on_terminal(QUAZZLE_PORTABLE, options);
    EXPECT_EQ(result.exit_status, 0);
    // Here ">" is the prompt, written before each line is read. The second one is where "/quit" is
    // typed, and the final "\n" marks the end of the program.
    EXPECT_EQ(result.output, SPLASH + "Banner\n>Hello!\n>\n");
}

// Escape sequences in an answer, the banner or a name would set the terminal's title and
// clear its screen: on a terminal every control character but those that move the cursor
// shows as ^X, and NUL as nothing; a pipe gets every byte as stored.
TEST_F(PortableProgram, ControlCharactersShowAsCaretsOnATerminalButPassAPipeExactly) {
    // The s suffix keeps the length of the literal. Built from a plain C string, the answer would
    // stop at the NUL and lose the "!" after it.
    const std::string answer = "\x1b]2;title\x07 then \x1b[2J\tcleared\x7f\r\x01\0!"s;
    write_file(datafile(), answer + "|esc\n");
    write_file(directory.file("quazzle.ban"), "Ban\x1b[2Jner\n");
    const std::string name = "x\x1b[2J";
    const std::string input = "esc\n/file " + name + "\n/quit\n";
    program_options options;
    options.directory = directory.path.string();
    options.input = input;
    const program_result on_terminal = run_program_on_terminal(QUAZZLE_PORTABLE, options);
    EXPECT_EQ(on_terminal.exit_status, 0);
    // The caret form is the byte with bit 0x40 flipped: 0x1b becomes "^[", 0x07 "^G" and 0x7f
    // "^?". Tab and carriage return stay as they are. In ">>> Now accessing" the first ">" is the
    // prompt and the other two belong to the message.
    EXPECT_EQ(on_terminal.output, SPLASH +
                                      "Ban^[[2Jner\n>^[]2;title^G then ^[[2J\tcleared^?\r^A!\n" +
                                      ">>> Now accessing 'x^[[2J'.\n\n>\n");
    EXPECT_EQ(session(input),
              "Ban\x1b[2Jner\n>esc\n" + answer + "\n>> Now accessing '" + name + "'.\n\n\n");
}

// A datafile without an entry and no banner: a hint on standard error, only for a person
// at a terminal; standard output is the same either way.
TEST_F(PortableProgram, EmptyDatafileHintGoesToStandardErrorOnlyFromATerminal) {
    struct hint_case {
        const char* name;
        const char* datafile;  // null: none, created empty at the start
        const char* banner;    // null: none
        bool hinted;
    };
    // An entry counts for the hint only once its line has ended: "A|a" alone is hinted, "\nA|a\n"
    // is not. A banner suppresses the hint even with an empty datafile.
    const hint_case cases[] = {
        {"no datafile", nullptr, nullptr, true},
        {"an empty datafile", "", nullptr, true},
        {"lines without an entry", "no bar here\n\n", nullptr, true},
        {"an entry without its line end", "A|a", nullptr, true},
        {"an entry", "\nA|a\n", nullptr, false},
        {"a banner", "", "Banner\n", false},
    };
    for (const hint_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Files from the case before must go, or a null field would not mean a missing file.
        // remove only returns false when there is nothing to delete, so the first case passes here
        // too.
        std::filesystem::remove(datafile());
        std::filesystem::remove(directory.file("quazzle.ban"));
        if (c.datafile) write_file(datafile(), c.datafile);
        if (c.banner) write_file(directory.file("quazzle.ban"), c.banner);
        program_options options;
        options.directory = directory.path.string();
        options.input = "/quit\n";
        const program_result typed = run_program_on_terminal(QUAZZLE_PORTABLE, options);
        EXPECT_EQ(typed.exit_status, 0);
        EXPECT_EQ(typed.output, SPLASH + (c.banner ? c.banner : "") + ">\n");
        EXPECT_EQ(typed.errors, c.hinted ? EMPTY_DATAFILE_HINT : "");
        // In the first case the terminal run has already created the datafile, so this run starts
        // with an empty one.
        const program_result piped = run("/quit\n");
        EXPECT_EQ(piped.output, (c.banner ? std::string(c.banner) : "") + "\n");
        EXPECT_EQ(piped.errors, "");
    }
}

TEST_F(PortableProgram, EndOfInputEndsTheProgramAsQuitDoes) {
    write_file(datafile(), "A|a\n");
    // The first "\n" ends the echo, the second the answer and the third the program. In the last
    // check below the input has no line end, so the echo has none either and the answer follows it
    // directly: ">aA".
    EXPECT_EQ(session("a\n"), ">a\nA\n\n");
    EXPECT_EQ(session(""), "\n");
    // The last line of the input keeps its last character even without a line end.
    EXPECT_EQ(session("a"), ">aA\n\n");
}

TEST_F(PortableProgram, CreatesAMissingDatafileAndFailsWhenItCannot) {
    EXPECT_EQ(session("anything\n"), ">anything\n" + FALLBACK + "\n\n");
    EXPECT_EQ(read_file(datafile()), "");

    std::filesystem::remove(datafile());
    // A directory of that name can be neither opened for writing nor replaced by a new file, so
    // the start has to fail. The banner is there to show that nothing of it is written before the
    // refusal.
    std::filesystem::create_directory(datafile());
    write_file(directory.file("quazzle.ban"), "never shown\n");
    const program_result result = run("hi\n");
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.output, START_REFUSED);
}

TEST_F(PortableProgram, ShowsTheBannerByteForByte) {
    const std::vector<std::string> banners = {
        "",
        std::string(200, 'b') + "\n",
        "first\nlast line without a line end",
        std::string(100, 'c'),
        "\xc3\xa9t\xc3\xa9\r\n",
    };
    for (const std::string& banner : banners) {
        write_file(directory.file("quazzle.ban"), banner);
        // The added "\n" is the one written at the end of the program. A banner without a line end
        // gets none of its own, so exactly one follows it.
        EXPECT_EQ(session(""), banner + "\n");
    }
}

TEST_F(PortableProgram, TakesOverLongLinesInPiecesOf253) {
    write_file(datafile(), "");
    const std::string piece(253, 'x');
    // The 253 characters fill a piece before the line end is reached, so the echo has no line end
    // and the fallback follows it directly. The left-over "\n" is then read as an empty line. With
    // "yy" behind the piece, the rest is instead a second line with its own echo and answer.
    EXPECT_EQ(session(piece + "\n"), ">" + piece + FALLBACK + "\n\n\n");
    EXPECT_EQ(session(piece + "yy\n"), ">" + piece + FALLBACK + "\n>yy\n" + FALLBACK + "\n\n");
}

TEST_F(PortableProgram, SameInputGivesTheSameAnswersInEveryRun) {
    std::string data;
    // Ten entries share one keyword, so each "tie" leaves a choice among ten answers. A choice
    // that differed from run to run would hardly agree six times in a row.
    for (char c = 'a'; c <= 'j'; ++c)
        data += std::string("Answer ") + c + "|tie\n";
    write_file(datafile(), data);
    const std::string input = "tie\ntie\ntie\ntie\ntie\ntie\n";
    const std::string first = session(input);
    EXPECT_EQ(session(input), first);
    // Two runs that both gave only the fallback would be equal as well; this makes sure that
    // entries were really used.
    EXPECT_NE(first.find("Answer"), std::string::npos);
}

TEST_F(PortableProgram, CommandsOfThePortableEdition) {
    write_file(datafile(), "A|a\n");
    const std::string& help = PORTABLE_HELP;
    struct command_case {
        std::string line;
        std::string output;
    };
    const std::vector<command_case> cases = {
        {"/help", help},
        {"/help me please", help},
        {"/clear", ""},
        {"/system", "Sorry, but this is not avaliable in this system independent version.\n"},
        {"/debug", ">> Debug mode is now: ON\n"},
        {"/join #x", ">> These commands are not very useful in this program.\n"},
        {"/nope", NOT_A_COMMAND},
    };
    for (const command_case& c : cases) {
        // Each command gets a process of its own, so the debug mode switched on in one case cannot
        // affect the next. A command is not echoed; its output is followed by an empty line and
        // then by the line end of the program's end.
        EXPECT_EQ(session(c.line + "\n"), c.output + "\n\n") << c.line;
    }
    EXPECT_EQ(session("/quit now\nnever answered\n"), "\n");
}

TEST_F(PortableProgram, FileSwitchesDatafilesOrKeepsTheOldOne) {
    write_file(datafile(), "Old|word\n");
    write_file(directory.file("other.dat"), "Other|word\n");
    std::filesystem::create_directory(directory.file("dir"));
    // The FIFO has to exist: "/file" creates a missing name, as the fresh.dat case shows, so
    // without it that case would test an ordinary new file. With no writer, a plain blocking open
    // for reading would hang.
    ASSERT_EQ(mkfifo(directory.file("fifo").c_str(), 0600), 0);
    const std::string usage = ">> Wrong number of arguments.\n>> Usage is: /file <filename>\n";
    struct file_case {
        std::string command;
        std::string output;  // what the command writes; "word" is asked afterwards
        std::string answer;
    };
    // Commas and hyphens separate arguments as spaces do: "my-data.dat" counts as two and gets the
    // usage text, while ",quazzle.dat" counts as one without its comma. Each session starts again
    // with quazzle.dat, so "Old" after a refusal means the datafile in use was kept.
    const std::vector<file_case> cases = {
        {"/file", usage, "Old"},
        {"/file a b", usage, "Old"},
        {"/file my-data.dat", usage, "Old"},
        {"/file other.dat", ">> Now accessing 'other.dat'.\n", "Other"},
        {"/file ,quazzle.dat", ">> Now accessing 'quazzle.dat'.\n", "Old"},
        {"/file fresh.dat", ">> Now accessing 'fresh.dat'.\n", ""},
        {"/file missing/x.dat", datafile_refused("missing/x.dat"), "Old"},
        {"/file dir", datafile_refused("dir"), "Old"},
        {"/file fifo", datafile_refused("fifo"), "Old"},
        {"/file /dev/zero", datafile_refused("/dev/zero"), "Old"},
    };
    for (const file_case& c : cases) {
        // An empty answer stands for a datafile with no entry for "word", where the fallback is
        // due.
        const std::string reply = c.answer.empty() ? FALLBACK : c.answer;
        EXPECT_EQ(session(c.command + "\nword\n"), c.output + "\n>word\n" + reply + "\n\n")
            << c.command;
    }
    EXPECT_EQ(read_file(datafile()), "Old|word\n");
    EXPECT_EQ(read_file(directory.file("fresh.dat")), "");
}

TEST_F(PortableProgram, NewTeachesAnEntryThatAnswersTheNextLine) {
    write_file(datafile(), "A|a\n");
    const std::string dialogue =
        ">> Quazzle. Add keywords and answer to datafile.\n>> Enter keywords: \n"
        ">> Enter answer: \n";
    EXPECT_EQ(session("/new\nHey, there\nHi, friend!\nthere\n"),
              dialogue + ">> OK.\n\n>there\nHi, friend!\n\n");
    // The answer is asked for last but stored first, before the "|". The keywords are kept as
    // typed, comma included, and "there" alone is enough to match them.
    EXPECT_EQ(read_file(datafile()), "A|a\nHi, friend!|Hey, there\n");
}

TEST_F(PortableProgram, NewStoresNothingWhenCanceledRefusedOrCutShort) {
    const std::string before = "A|a\n";
    const std::string asked =
        ">> Quazzle. Add keywords and answer to datafile.\n>> Enter keywords: \n";
    const std::string canceled = ">> Canceled.\n";
    struct refusal_case {
        std::string input;
        std::string output;
    };
    // A "|" in the answer would be taken for the separator in the stored line. In the last two
    // cases the input ends inside the dialogue: the output stops after the open prompt, with
    // neither the canceled message nor further line ends.
    const std::vector<refusal_case> cases = {
        {"/new\n\n", asked + canceled + "\n\n"},
        {"/new\nkw\n\n", asked + ">> Enter answer: \n" + canceled + "\n\n"},
        {"/new\nkw\nan|swer\n",
         asked + ">> Enter answer: \n>> An answer cannot contain '|'.\n" + canceled + "\n\n"},
        {"/new\n", ">> Quazzle. Add keywords and answer to datafile.\n>> Enter keywords: \n"},
        {"/new\nkw\n", asked + ">> Enter answer: \n"},
    };
    for (const refusal_case& c : cases) {
        write_file(datafile(), before);
        EXPECT_EQ(session(c.input), c.output) << c.input;
        EXPECT_EQ(read_file(datafile()), before) << c.input;
    }
}

TEST_F(PortableProgram, NewStartsANewLineAfterADatafileWithoutALineEnd) {
    write_file(datafile(), "A|a");
    session("/new\nkw\nans\n");
    // Without the added line end the two entries would run together as "A|aans|kw".
    EXPECT_EQ(read_file(datafile()), "A|a\nans|kw\n");
    EXPECT_EQ(session("a\nkw\n"), ">a\nA\n>kw\nans\n\n");  // both entries count
}

TEST_F(PortableProgram, NewEntryIsInTheFileBeforeOkIsShown) {
    write_file(datafile(), "");
    program_options options;
    options.kill_when_output_has = ">> OK.\n";
    // Stopping the program as soon as the message appears rules out an entry written only at exit.
    // Such a run has no normal end, so session would not fit here.
    const program_result result = run("/new\nkw\nans\nmore input\n", options);
    EXPECT_NE(result.output.find(">> OK.\n"), std::string::npos);
    EXPECT_EQ(read_file(datafile()), "ans|kw\n");
}

TEST_F(PortableProgram, AFailedAppendLeavesTheDatafileAsItWas) {
    const std::string before = "A|a\nB|b\n";  // 8 bytes
    write_file(datafile(), before);
    program_options options;
    // The new line "answer|keywords\n" takes 16 bytes and would bring the file to 24. At a limit
    // of 12 only its first 4 bytes, "answ", fit behind the 8 already there, and these must be gone
    // again afterwards.
    options.file_size_limit = 12;  // room for part of the entry only
    const program_result result = run("/new\nkeywords\nanswer\na\n", options);
    // By default, writing past the size limit raises SIGXFSZ, which kills a process. Status 0
    // shows that the program went on to the end of its input.
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_NE(result.output.find(">> Could not write to the datafile. Nothing was added.\n"),
              std::string::npos)
        << result.output;
    EXPECT_EQ(result.output.find(">> OK.\n"), std::string::npos);
    EXPECT_EQ(read_file(datafile()), before);
}

}  // namespace
