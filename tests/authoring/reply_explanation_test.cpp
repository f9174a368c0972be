// --explain: each line read shown with its words, the candidates by hits with the keywords
// and lines behind each hit, the ties and the reply; the same candidates, hits and replies,
// ties drawn in the same order, as a conversation with /debug on the same file and lines.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "child_launch.h"
#include "temporary_directory.h"
#include "tool_run.h"

namespace {

const std::string DATAFILE =
    "Hello, hello!|hello hi\n"
    "Hi there.|hi hey\n"
    "Old as the file.|old old age\n"
    "Hello, hello!|greetings\n"
    "no entry here\n";

TEST(ReplyExplanation, ShowsWordsCandidatesSourcesTiesAndReply) {
    const program_result result = run_tool({QUAZZLE_PORTABLE,
                                            {"--explain", "d.dat"},
                                            {{"d.dat", DATAFILE}},
                                            "how old, old man\nhello hi greetings\n"});
    EXPECT_EQ(result.output,
              ">how old, old man\n"
              "words: \"how\" \"old\" \"old\" \"man\"\n"
              "4 hits  \"Old as the file.\"\n"
              "        line 3: \"old\" x2 \"old\" x2\n"
              "no tie: 1 answer has the most hits (4)\n"
              "reply: \"Old as the file.\"\n"
              "\n"
              ">hello hi greetings\n"
              "words: \"hello\" \"hi\" \"greetings\"\n"
              "3 hits  \"Hello, hello!\"\n"
              "        line 1: \"hello\" \"hi\", line 4: \"greetings\"\n"
              "1 hit   \"Hi there.\"\n"
              "        line 2: \"hi\"\n"
              "no tie: 1 answer has the most hits (3)\n"
              "reply: \"Hello, hello!\"\n");
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.errors, "");
}

TEST(ReplyExplanation, LinesThatAreNotAnswered) {
    const program_result result = run_tool(
        {QUAZZLE_PORTABLE, {"--explain", "d.dat"}, {{"d.dat", DATAFILE}}, ", !\n/help\nzebra"});
    EXPECT_EQ(result.output,
              ">, !\n"
              "no words: nothing is looked up and nothing is written\n"
              "\n"
              ">/help\n"
              "a command: not answered (--explain runs no commands)\n"
              "\n"
              ">zebra\n"
              "words: \"zebra\"\n"
              "no answer has a keyword of the line\n"
              "reply: none, so the fallback text: \"Could you repeat this in other words... I "
              "don't understand it!\"\n");
}

// A NUL byte is part of a word: echoed as read, quoted as \x00.
TEST(ReplyExplanation, ShowsEveryByte) {
    const program_result result = run_tool({QUAZZLE_PORTABLE,
                                            {"--explain", "d.dat"},
                                            {{"d.dat", DATAFILE}},
                                            std::string("hi\0x hey\n", 9)});
    EXPECT_EQ(result.output, std::string(">hi\0x hey\n", 10) +
                                 "words: \"hi\\x00x\" \"hey\"\n"
                                 "1 hit   \"Hi there.\"\n"
                                 "        line 2: \"hey\"\n"
                                 "no tie: 1 answer has the most hits (1)\n"
                                 "reply: \"Hi there.\"\n");
}

struct exchange {
    std::map<std::string, unsigned> hits;
    std::string reply;  // empty: none
};

// The exchanges of a conversation with /debug on: the listing and the reply after it.
std::vector<exchange> conversation_exchanges(const std::string& output) {
    std::vector<exchange> exchanges;
    const std::vector<std::string> lines = lines_of(output);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // A piece of a long line has no line end of its own: the listing follows its echo.
        if (line.find(">> Keyword(s) match(es) ") != std::string::npos) exchanges.emplace_back();
        if (line == ">> (Answer selected is:)") {
            const std::string& next = i + 1 < lines.size() ? lines[i + 1] : "";
            exchanges.back().reply = next.starts_with("Could you repeat") ? "" : next;
        }
        const std::size_t open = line.find(": '");
        if (!line.starts_with(">> ") || open == std::string::npos || exchanges.empty()) continue;
        const std::size_t close = line.rfind("' (");
        exchanges.back().hits[line.substr(open + 3, close - open - 3)] =
            static_cast<unsigned>(std::stoul(line.substr(close + 3)));
    }
    return exchanges;
}

// The same from --explain (the texts hold nothing that its quoting escapes).
std::vector<exchange> explained_exchanges(const std::string& output) {
    std::vector<exchange> exchanges;
    for (const std::string& line : lines_of(output)) {
        if (line.starts_with("words: ")) exchanges.emplace_back();
        const std::size_t quote = line.find(" \"");
        if (!line.empty() && line[0] >= '1' && line[0] <= '9' && quote != std::string::npos) {
            exchanges.back().hits[line.substr(quote + 2, line.size() - quote - 3)] =
                static_cast<unsigned>(std::stoul(line));
        }
        if (line.starts_with("reply: \"")) exchanges.back().reply = line.substr(8, line.size() - 9);
    }
    return exchanges;
}

TEST(ReplyExplanation, GivesWhatTheConversationGives) {
    const std::string example = read_file(QUAZZLE_EXAMPLES "/quazzle.dat");
    const std::string ties =
        "One|a b\nTwo|a\nThree|a b\nFour|b\nFive|a c\nOne|c\nSix|a\nSeven|b b\n";
    const std::string lines =
        "hi\nhello\nhey\nhi\nhow are you\nhello\n\n/help\nhi hi hey\ntell me a joke\n"
        "hey\nzzz\nhi\n" +
        std::string(300, 'x') + " hi hey\n" + "a\nb\na b\nc\na\nb\na c\na\nb b a\n";
    for (const std::string& datafile : {example, ties}) {
        const program_result talk =
            run_tool({QUAZZLE_PORTABLE, {}, {{"quazzle.dat", datafile}}, "/debug\n" + lines});
        const std::vector<exchange> expected = conversation_exchanges(talk.output);
        ASSERT_EQ(expected.size(), 22u);  // the 308-byte line is answered in two pieces
        const program_result portable =
            run_tool({QUAZZLE_PORTABLE, {"--explain"}, {{"quazzle.dat", datafile}}, lines});
        const std::vector<exchange> explained = explained_exchanges(portable.output);
        ASSERT_EQ(explained.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(explained[i].hits, expected[i].hits) << "exchange " << i;
            EXPECT_EQ(explained[i].reply, expected[i].reply) << "exchange " << i;
        }
        // The full-screen program explains in the same words, with the same draws.
        const program_result fullscreen =
            run_tool({QUAZZLE_PROGRAM, {"--explain"}, {{"quazzle.dat", datafile}}, lines});
        EXPECT_EQ(fullscreen.output, portable.output);
        EXPECT_EQ(fullscreen.exit_status, 0);
    }
}

// A line whose candidates do not fit the memory ends the tool with the engine's message, in
// both programs; the full-screen program has no screen to give back then.
TEST(ReplyExplanation, MemoryThatRunsOutEndsWithTheMessage) {
    if (running_under_a_checker()) GTEST_SKIP() << "a checker needs far more memory";
    std::string datafile = "Found|needle\n";
    for (int i = 0; i < 400000; ++i)
        datafile += "Hello everybody, this is answer number " + std::to_string(i) + ".|everybody\n";
    for (const std::string program : {QUAZZLE_PORTABLE, QUAZZLE_PROGRAM}) {
        SCOPED_TRACE(program);
        tool_run run{.program = program,
                     .arguments = {"--explain"},
                     .files = {{"quazzle.dat", datafile}},
                     .input = "needle\neverybody\nneedle\n",
                     .address_space_limit = 30u << 20};
        const program_result result = run_tool(run);
        EXPECT_EQ(result.signal, 0);
        EXPECT_NE(result.output.find("reply: \"Found\""), std::string::npos) << result.output;
        EXPECT_NE(result.output.find(">> Oops, no memory... \n"), std::string::npos)
            << result.output;
        EXPECT_EQ(result.output.find("reply: \"Found\"", result.output.find("Oops")),
                  std::string::npos);
    }
}

}  // namespace
