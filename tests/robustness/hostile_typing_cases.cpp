// Hostile typing for quazzle-portable: bytes nobody types, lines far beyond the limits,
// input that ends inside a teaching dialogue or without a line end, and ordinary sessions to
// be run under the memory checker too. A new case of what is typed joins this table.
#include <filesystem>
#include <string>
#include <vector>

#include "hostile_case.h"

namespace fs = std::filesystem;

std::vector<hostile_case> hostile_typing_cases() {
    using namespace std::string_literals;
    // Texts with NUL bytes need the s suffix: "x\0y\n"s has four bytes, while the plain literal
    // turned into a std::string would stop at the first NUL and hold just "x".
    std::vector<hostile_case> cases;

    // Bytes nobody types.
    cases.push_back({
        .name = "NulBytesAreOrdinaryBytes",
        .datafile = "A\0B|x\0y\n"s,
        .input = "x\0y\n\0\n"s,
        .output = answered("x\0y\n"s, "A\0B"s) + not_understood("\0\n"s) + END_OF_INPUT,
    });
    // The refusal must repeat all three bytes of the name. A program that handed the name on as a
    // C string would open or create a file called "a" instead.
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
    // The first entry's keywords are malformed UTF-8: \xc3 is followed by \x28, which is no
    // continuation byte, and \xed\xa0\x80 encodes a surrogate. They must still match byte for
    // byte. The second entry has a capital accented letter, \xc3\x89, as keyword and its small
    // form, \xc3\xa9, as answer. Typing the small form finds nothing, so case is not folded
    // outside ASCII, and answers are not searched for keywords.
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
    // Taken 253 characters at a time, this line gives 395 full pieces (99,935 characters) and a
    // last one of 65 characters with the line end. The full pieces match the keyword; the last is
    // a shorter word and does not.
    const std::string long_line = std::string(100000, 'a') + "\n";
    cases.push_back({
        .name = "LineOf100000CharactersIsTakenInPieces",
        .datafile = "Long|" + a253 + "\n",
        .input = long_line,
        .output = answered_in_pieces(long_line,
                                     [&](const std::string& piece) {
                                         // A full piece carries no line end, so it can be compared
                                         // with the bare keyword. The reply is built from the
                                         // piece itself because the piece is part of what the
                                         // output shows.
                                         return piece == a253 ? answered(piece, "Long")
                                                              : not_understood(piece);
                                     }) +
                  END_OF_INPUT,
    });
    // A piece of nothing but blanks is expected to give a bare line end, without the reply that an
    // unknown word gets.
    const std::string blank_line = std::string(100000, ' ') + "\n";
    cases.push_back({
        .name = "LineOf100000BlanksHasNoWords",
        .datafile = "A|hi\n",
        .input = blank_line,
        .output =
            answered_in_pieces(blank_line, [](const std::string&) { return "\n"s; }) + END_OF_INPUT,
    });
    const std::string k253(253, 'k');
    // The 1000 characters are used up by successive reads: 253 as the keywords, 253 as the answer,
    // and 253 as an ordinary line, which finds the entry just taught. That leaves 1000 - 3 * 253 =
    // 241 characters and the line end, a shorter word that matches nothing. The surplus of an
    // overlong line is thus never dropped but serves as the next input, even inside the dialogue.
    cases.push_back({
        .name = "TeachingWithA1000CharacterLine",
        .datafile = "",
        .input = "/new\n" + std::string(1000, 'k') + "\n",
        .output = TAUGHT + answered(k253, k253) + not_understood(std::string(241, 'k') + "\n") +
                  END_OF_INPUT,
        .taught = {{"quazzle.dat", entry(k253, k253)}},
    });

    // Input that ends in the middle of a teaching dialogue: the program ends as /quit does.
    cases.push_back({
        .name = "InputEndsAfterNew",
        .datafile = "A|hi\n",
        .input = "/new\n",
        .output =
            ">> Quazzle. Add keywords and answer to datafile.\n>> Enter keywords: " + END_OF_INPUT,
    });
    // No taught entry is listed, so the datafile must stay as it was: keywords without an answer
    // are not stored.
    cases.push_back({
        .name = "InputEndsAfterTheKeywords",
        .datafile = "A|hi\n",
        .input = "/new\nkw\n",
        .output = ">> Quazzle. Add keywords and answer to datafile.\n>> Enter keywords: \n"
                  ">> Enter answer: " +
                  END_OF_INPUT,
    });
    // Unlike the case before, "kw" has no line end here, yet the output is the same: the end of
    // the input completes the keywords, the answer is still asked for, and nothing is stored.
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
    // The second "hi" comes after /quit and must get no answer. The output closes with a single
    // line end in place of END_OF_INPUT, as the program stops before its input does.
    cases.push_back({
        .name = "SessionEndedByQuit",
        .datafile = "A|hi\n",
        .input = "hi\n/quit\nhi\n",
        .output = answered("hi\n", "A") + "\n",
    });
    return cases;
}
