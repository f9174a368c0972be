// The datafile on real files: looking a word up entry by entry, opening (only regular
// files), appending an entry, and following the datafile's name when it changes. What the
// /new dialogue writes is portable_program_test.cpp's; broken datafiles are the hostile
// tests'.
#include "datafile.h"
#include "word_by_word.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "recording_edition.h"
#include "temporary_directory.h"

namespace {

// The callback passed to lookup_word is a plain function with no state of its own, so the answers
// gather here. They pile up from one lookup to the next: whoever looks a word up must clear the
// list first, or earlier answers are counted again.
std::vector<std::string> reported;
void report(std::string_view answer) {
    reported.emplace_back(answer);
}

// Gives the answers for one word from a datafile with exactly these bytes. The session is declared
// after the directory and so is destroyed before it, and the list is returned as a copy, which the
// next call's clear does not touch.
std::vector<std::string> lookup(const std::string& datafile, std::string_view word) {
    temporary_directory directory;
    write_file(directory.file("data"), datafile);
    const session conversation = use_datafile(directory.file("data"));
    reported.clear();
    lookup_word(conversation.datafile.stream.get(), word, report);
    return reported;
}

// The word is a std::string, not a C string, so that a case can look up a word with a NUL byte
// inside. An entry's answer is expected once for each of its keywords that matches.
struct lookup_case {
    const char* what;
    std::string datafile;
    std::string word;
    std::vector<std::string> answers;
};

TEST(LookupWord, ReportsEveryMatchingKeywordInFileOrder) {
    const std::string long_answer(300, 'a');
    // The 300 x's alone exceed the 254 bytes kept of a keyword part, so the cut falls inside them
    // and "late" is never reached: only entry B may answer.
    const std::string long_line = "A|" + std::string(300, 'x') + " late\n";
    const std::vector<lookup_case> cases = {
        {"empty file", "", "hi", {}},
        {"whole words, any case", "A|hi hello\nB|HELLO\nC|shell\n", "Hello", {"A", "B"}},
        {"keyword twice in one entry", "A|hi Hi hI\n", "hi", {"A", "A", "A"}},
        {"answer keeps its delimiters", "Well, hello there!|hi\n", "hi", {"Well, hello there!"}},
        {"empty or delimiter-only keywords", "A|\nB|, - !\n", "a", {}},
        {"full stop is part of a word", "A|end.\nB|end\n", "end", {"B"}},
        {"carriage return stays on the keyword", "A|hi\r\nB|hi \r\n", "hi", {"B"}},
        {"only the first bar separates", "A|b|c x\n", "b|c", {"A"}},
        {"a line without a bar is no entry", "no bar here hi\nB|hi\n", "hi", {"B"}},
        {"last line without a line end counts", "A|hi\nB|hi", "hi", {"A", "B"}},
        {"empty answer", "|hi\n", "hi", {""}},
        {"answer cut to 255 bytes", long_answer + "|hi\n", "hi", {std::string(255, 'a')}},
        {"keyword part cut to 254 bytes", long_line + "B|late\n", "late", {"B"}},
        {"NUL bytes are ordinary",
         std::string("A\0B|x\0y\n", 8),
         std::string("x\0y", 3),
         {std::string("A\0B", 3)}},
    };
    for (const lookup_case& c : cases) {
        EXPECT_EQ(lookup(c.datafile, c.word), c.answers) << c.what;
    }
}

TEST(LookupWord, LinesLongerThanTheReadBufferStayOneEntry) {
    // An answer whose line crosses several reads: cut to 255, its keywords still found.
    std::string datafile = "first|hi\n";
    // The line is 1,300,005 bytes long. Its "hi" stands right after the bar, within the 254 bytes
    // that count, while the k's run far past them: the rest must be skipped up to the line end, or
    // "last" would not be found as an entry of its own.
    datafile += std::string(700000, 'z') + "|hi " + std::string(600000, 'k') + "\n";
    datafile += "last|hi";
    EXPECT_EQ(lookup(datafile, "hi"),
              (std::vector<std::string>{"first", std::string(255, 'z'), "last"}));
}

TEST(OpenDatafile, CreatesMissingFilesAndRefusesWhatIsNotARegularFile) {
    temporary_directory directory;
    const std::string created = directory.file("new.dat");
    std::FILE* stream = open_datafile(created.c_str());
    ASSERT_NE(stream, nullptr);
    std::fclose(stream);
    EXPECT_EQ(read_file(created), "");

    write_file(directory.file("kept.dat"), "A|b\n");
    stream = open_datafile(directory.file("kept.dat").c_str());
    ASSERT_NE(stream, nullptr);
    std::fclose(stream);
    EXPECT_EQ(read_file(directory.file("kept.dat")), "A|b\n");  // never truncated

    // Nobody holds the other end of this FIFO, so an open for reading that waited for a writer
    // would hang here instead of failing.
    ASSERT_EQ(mkfifo(directory.file("fifo").c_str(), 0600), 0);
    for (const std::string& refused :
         {directory.path.string(), directory.file("fifo"), std::string("/dev/zero"),
          directory.file("missing/dir/file")}) {
        EXPECT_EQ(open_datafile(refused.c_str()), nullptr) << refused;
    }
}

TEST(AppendEntry, AddsOneLineAndStartsANewLineWhereTheFileLacksOne) {
    temporary_directory directory;
    const std::string path = directory.file("data");
    // An empty file must not gain a blank first line, and "A|b" needs a line end before the new
    // entry, which would otherwise give "A|bans|kw".
    for (const auto& [before, after] : std::vector<std::pair<std::string, std::string>>{
             {"", "ans|kw\n"}, {"A|b\n", "A|b\nans|kw\n"}, {"A|b", "A|b\nans|kw\n"}}) {
        write_file(path, before);
        std::FILE* stream = open_datafile(path.c_str());
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(append_entry(stream, "ans", "kw"), append_result::ok);
        // Closing writes out whatever the stream still buffers, so the file is read back only
        // afterwards.
        std::fclose(stream);
        EXPECT_EQ(read_file(path), after);
    }
}

TEST(FollowDatafileName, OpensTheNameAgainWhenItRefersToAnotherFileOrToNone) {
    temporary_directory directory;
    const std::string path = directory.file("data");
    write_file(path, "Old|kw\n");
    session conversation = use_datafile(path);
    datafile_in_use& datafile = conversation.datafile;
    // The name still refers to the open file here: true also covers the case where nothing had to
    // change.
    ASSERT_TRUE(follow_datafile_name(datafile));
    const std::FILE* first = datafile.stream.get();

    write_file(directory.file("new"), "Edited|kw\n");
    // The rename puts another file under the name, while the stream already open still refers to
    // the old one with "Old|kw".
    ASSERT_EQ(rename(directory.file("new").c_str(), path.c_str()), 0);
    reported.clear();
    EXPECT_TRUE(follow_datafile_name(datafile));
    EXPECT_NE(datafile.stream.get(), first);
    lookup_word(datafile.stream.get(), "kw", report);
    EXPECT_EQ(reported, std::vector<std::string>{"Edited"});

    ASSERT_EQ(unlink(path.c_str()), 0);
    EXPECT_TRUE(follow_datafile_name(datafile));
    EXPECT_EQ(read_file(path), "");  // created again, empty

    // A name that can no longer be opened leaves the open file in use.
    ASSERT_EQ(rename(path.c_str(), directory.file("moved").c_str()), 0);
    // A directory now stands under the name, which open_datafile refuses, so there is nothing to
    // change over to.
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    const std::FILE* open_before = datafile.stream.get();
    EXPECT_FALSE(follow_datafile_name(datafile));
    EXPECT_EQ(datafile.stream.get(), open_before);
}

}  // namespace
