// The console's input, on a real terminal: one table of keys typed and what the reads give
// and echo (Input), polling, and the end of input by a hang-up or from nowhere.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "console_driver_run.h"

namespace {

// Types keys at the driver through the terminal and checks what its reads report and echo. A table
// case goes through run_typing, which sends the keys only once the driver has reported "ready",
// then waits for its exit; the report file and the screen are compared after that. The plain tests
// cover polling with no key, a single-byte locale and the end of input, and use start_driver
// directly where they must act while the driver still runs.
struct input_case {
    const char* name;
    vector<string> operations;  // read after "start" and "ready"
    // Sent in one go, so the keys for several reads wait in the terminal together. The string
    // carries its own length, which lets NulIsRefused type a zero byte.
    string keys;
    // The lines between "ready" and "done", which the test adds itself. A "line" entry gives the
    // count in bytes, then whether the returned text lies in the caller's buffer, then the text.
    vector<string> report;
    std::map<int, string> rows;  // what the echo left on the screen
};

void PrintTo(const input_case& c, std::ostream* out) {
    *out << c.name;
}

// Shared by both tables below, whose tests are listed as CountedLine/Input and Keys/Input.
class Input : public ::testing::TestWithParam<input_case> {};

TEST_P(Input, ReadsWhatWasTyped) {
    const input_case& c = GetParam();
    vector<string> operations = {"start", "ready"};
    operations.insert(operations.end(), c.operations.begin(), c.operations.end());
    auto run = run_typing(operations, c.keys);
    vector<string> expected = {"ready"};
    expected.insert(expected.end(), c.report.begin(), c.report.end());
    expected.push_back("done");
    EXPECT_EQ(report_of(*run), expected);
    // Rows a case doesn't list must be blank, so stray echo fails the test as well.
    expect_screen(*run->terminal, c.rows);
}

// The maximum counts bytes, and a character that doesn't fit is refused whole: with read-line:5,
// "abcd" takes four, the two bytes of é don't fit, and x takes the fifth. Erasing works on the
// stored line even when its echo has scrolled away: 79 a's and "bcdefg" make 85 characters, six
// erases leave 79, and Z makes 80. Only Z is on the screen, since the a's have left the one-row
// window.
INSTANTIATE_TEST_SUITE_P(
    CountedLine, Input,
    ::testing::Values(
        input_case{"EmptyLine", {"read-line:254"}, "\r", {"line 0 in-place "}, {}},
        input_case{"OrdinaryLine",
                   {"write:>", "read-line:254"},
                   "hello world\r",
                   {"line 11 in-place hello world"},
                   {{1, ">hello world"}}},
        input_case{"StopsAt254",
                   {"read-line:254"},
                   repeated('a', 260) + "\r",
                   {"line 254 in-place " + repeated('a', 254)},
                   {{1, repeated('a', 80)},
                    {2, repeated('a', 80)},
                    {3, repeated('a', 80)},
                    {4, repeated('a', 14)}}},
        input_case{"TakesUpTo255",
                   {"read-line:255"},
                   repeated('b', 256) + "\r",
                   {"line 255 in-place " + repeated('b', 255)},
                   {{1, repeated('b', 80)},
                    {2, repeated('b', 80)},
                    {3, repeated('b', 80)},
                    {4, repeated('b', 15)}}},
        input_case{"InvalidUtf8LeavesTheInputGoing",
                   {"read-line:254", "ended", "read-line:254"},
                   "a\xFF"
                   "b\r"
                   "ok\r",
                   {"line 3 in-place a\xFF"
                    "b",
                    "ended 0", "line 2 in-place ok"},
                   {{1, "a\uFFFDbok"}}},
        input_case{"IncompleteUtf8IsKeptAsTyped",
                   {"read-line:254"},
                   "\xE6\x97"
                   "x\r",
                   {"line 3 in-place \xE6\x97"
                    "x"},
                   {{1, "\uFFFDx"}}},
        input_case{"CursorLeftErasesAndFunctionKeysAreIgnored",
                   {"read-line:254"},
                   "ab\x1bOD"
                   "c\x1bOP"
                   "d\r",
                   {"line 3 in-place acd"},
                   {{1, "acd"}}},
        input_case{"NulIsRefused",
                   {"read-line:254"},
                   string("a\0b\r", 4),
                   {"line 2 in-place ab"},
                   {{1, "ab"}}},
        input_case{"MaximumZeroTakesNothing", {"read-line:0"}, "abc\r", {"line 0 in-place "}, {}},
        input_case{"EraseTakesBackTheLastCharacter",
                   {"read-line:254"},
                   "abcd\x7f\x7f"
                   "e\b\bx\r",
                   {"line 2 in-place ax"},
                   {{1, "ax"}}},
        input_case{"KillTakesBackTheLine",
                   {"write:>", "read-line:254"},
                   "abc\x15xy\r",
                   {"line 2 in-place xy"},
                   {{1, ">xy"}}},
        input_case{"Utf8IsStoredAsTyped",
                   {"read-line:254"},
                   "h\xC3\xA9llo \xE6\x97\xA5\xE6\x9C\xAC\r",
                   {"line 13 in-place h\xC3\xA9llo \xE6\x97\xA5\xE6\x9C\xAC"},
                   {{1, "héllo 日本"}}},
        input_case{"EraseTakesBackAWholeUtf8Character",
                   {"read-line:254"},
                   "\xE6\x97\xA5\xE6\x9C\xAC\x7f\r",
                   {"line 3 in-place \xE6\x97\xA5"},
                   {{1, "日"}}},
        input_case{"MaximumCountsBytes",
                   {"read-line:5"},
                   "abcd\xC3\xA9x\r",
                   {"line 5 in-place abcdx"},
                   {{1, "abcdx"}}},
        input_case{"EchoScrollsAOneRowWindowAndEraseFollows",
                   {"window:1,24,80,25", "read-line:254"},
                   repeated('a', 79) + "b" + "cdefg" + repeated('\x7f', 6) + "Z\r",
                   {"line 80 in-place " + repeated('a', 79) + "Z"},
                   {{24, "Z"}}},
        input_case{"EraseAcrossAWrappedRow",
                   {"window:23,6,60,19", "read-line:254"},
                   repeated('s', 40) + repeated('\x7f', 5) + "\r",
                   {"line 35 in-place " + repeated('s', 35)},
                   {{6, repeated(' ', 22) + repeated('s', 35)}}}),
    [](const auto& param_info) { return string(param_info.param.name); });

// A key is reported as its character number, not as its bytes: é is 233 (U+00E9) and 日 is 26085
// (U+65E5). The line read after a poll shows that the whole character was consumed, as no byte of
// it turns up there. Ctrl-C must arrive as key 3 and not interrupt the driver. "none" doesn't
// match %d, so nothing is converted and the word stays empty.
INSTANTIATE_TEST_SUITE_P(
    Keys, Input,
    ::testing::Values(
        input_case{"FormattedRead",
                   {"read-formatted"},
                   "42 words\r",
                   {"formatted 2 42 words"},
                   {{1, "42 words"}}},
        input_case{"FormattedReadOfNoNumber",
                   {"read-formatted"},
                   "none\r",
                   {"formatted 0 0 "},
                   {{1, "none"}}},
        input_case{"KeyReadGivesReturnAndCtrlC",
                   {"key", "key", "key"},
                   "q\r\x03",
                   {"key 113", "key 13", "key 3"},
                   {{1, "^C"}}},  // the echoed Return took the cursor back to column 1
        input_case{"KeyReadOfAUtf8Character", {"key"}, "\xC3\xA9", {"key 233"}, {{1, "é"}}},
        input_case{"PolledKeyIsConsumedAndNotEchoed",
                   {"poll-wait", "read-line:254"},
                   "xabc\r",
                   {"poll 120", "line 3 in-place abc"},
                   {{1, "abc"}}},
        input_case{"PolledUtf8CharacterIsConsumedWhole",
                   {"poll-wait", "read-line:254"},
                   "\xE6\x97\xA5ok\r",
                   {"poll 26085", "line 2 in-place ok"},
                   {{1, "ok"}}}),
    [](const auto& param_info) { return string(param_info.param.name); });

TEST(Input, PollWithoutAKeyGivesZero) {
    // No keys are typed, so a poll that waited for one would keep the driver from exiting.
    auto run = run_driver({"start", "poll", "poll"});
    EXPECT_EQ(report_of(*run), (vector<string>{"poll 0", "poll 0", "done"}));
}

TEST(Input, SingleByteLocaleStoresTheBytesTyped) {
    run_settings settings;
    settings.utf8 = false;
    auto run = start_driver({"start", "ready", "read-line:254"}, settings);
    ASSERT_TRUE(wait_for_report(*run, "ready"));
    terminal_send(*run->terminal, "a\xC3\xA9z\r");
    ASSERT_EQ(terminal_wait_exit(*run->terminal), 0);
    // Each byte counts as typed: one for a, two for the é and one for z make 4.
    EXPECT_EQ(report_of(*run), (vector<string>{"ready", "line 4 in-place a\xC3\xA9z", "done"}));
}

// ---- The end of input ----

TEST(InputEnd, EveryReadReportsInputFromNowhere) {
    run_settings settings;
    settings.input_from_null = true;
    // The first "ended" gives 0 because the end is noticed only by a read. From then on every read
    // must return at once, and poll-wait stops only because console_input_ended is set, as its key
    // stays 0.
    auto run = run_driver(
        {"start", "ended", "read-line:254", "ended", "read-formatted", "key", "poll", "poll-wait"},
        settings);
    EXPECT_EQ(report_of(*run),
              (vector<string>{"ended 0", "line 0 in-place ", "ended 1", "formatted -1 0 ", "key 0",
                              "poll 0", "poll ended", "done"}));
}

TEST(InputEnd, AHangUpEndsALineAndTheReads) {
    // The hang-up must be ignored before "ready" is reported; otherwise SIGHUP could kill the
    // driver before it sees its input end.
    auto run = start_driver({"start", "ignore-hangup", "ready", "read-line:254", "ended",
                             "read-line:254", "poll-wait"});
    ASSERT_TRUE(wait_for_report(*run, "ready"));
    terminal_send(*run->terminal, "half");
    // The echo shows that the driver has taken the four characters, so the hang-up comes in the
    // middle of a line. That line is still returned with its count of 4, and the next one is
    // empty.
    ASSERT_TRUE(terminal_wait_for_text(*run->terminal, "half"));
    terminal_hang_up(*run->terminal);
    EXPECT_EQ(terminal_wait_exit(*run->terminal), 0);
    EXPECT_EQ(report_of(*run), (vector<string>{"ready", "line 4 in-place half", "ended 1",
                                               "line 0 in-place ", "poll ended", "done"}));
}

TEST(InputEnd, AHangUpEndsAPollLoop) {
    // Here no line read comes first, so polling itself must notice the end, or the loop would
    // never finish.
    auto run = start_driver({"start", "ignore-hangup", "ready", "poll-wait"});
    ASSERT_TRUE(wait_for_report(*run, "ready"));
    terminal_hang_up(*run->terminal);
    EXPECT_EQ(terminal_wait_exit(*run->terminal), 0);
    EXPECT_EQ(report_of(*run), (vector<string>{"ready", "poll ended", "done"}));
}

}  // namespace
