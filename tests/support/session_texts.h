// The session's texts, for every test that expects them: the engine's own (the fallback,
// the refusals), and what quazzle-portable writes for the pieces of a session with its
// output to a pipe, where every handled line is followed by the main loop's "\n", and a line
// that is not a command is echoed as ">" and the line. A new text the programs write joins
// here, so that one change of wording is one change of the tests.
#pragma once

#include <string>

inline const std::string FALLBACK =
    "Could you repeat this in other words... I don't understand it!\n";

inline const std::string NOT_A_COMMAND = ">> Sorry, but this command is not defined.\n";

// What /file writes for a name it cannot open or create.
inline std::string datafile_refused(const std::string& name) {
    return ">> Could not open/create '" + name + "'. Using old datafile. \n";
}

// What both programs write to standard output when the datafile cannot be opened at start.
inline const std::string START_REFUSED = "Could not open 'quazzle.dat' .Aborting \n";

// What both programs say at start-up when the datafile holds no entry and there is no
// banner (quazzle-portable on standard error, when a person types).
inline const std::string EMPTY_DATAFILE_HINT_FIRST =
    ">> The datafile is empty: teach Quazzle an answer with /new.\n";
inline const std::string EMPTY_DATAFILE_HINT_SECOND =
    ">> An example datafile: " QUAZZLE_EXAMPLES_DIR "/quazzle.dat\n";
inline const std::string EMPTY_DATAFILE_HINT =
    EMPTY_DATAFILE_HINT_FIRST + EMPTY_DATAFILE_HINT_SECOND;

// A text as a row of the screen shows it: without its line end and trailing blanks.
inline std::string on_screen(std::string text) {
    text.erase(text.find_last_not_of(" \n") + 1);
    return text;
}

inline const std::string FALLBACK_ROW = on_screen(FALLBACK);

// The help of the portable program, which lists no /system.
inline const std::string PORTABLE_HELP =
    ">>\n"
    ">> Avaliable commands:\n"
    ">> ~~~~~~~~~~~~~~~~~~~\n"
    ">> /quit              Quits Quazzle\n"
    ">> /new               Add new keywords to the datafile\n"
    ">> /debug             Toggle debug mode\n"
    ">> /file <filename>   Open/create a new datafile\n"
    ">> /clear             Clear screen\n"
    ">> /help              Show this help screen\n"
    ">>\n";

// A line (with its line end, if it has one) answered with `answer`.
inline std::string answered(const std::string& line, const std::string& answer) {
    return ">" + line + answer + "\n";
}

inline std::string not_understood(const std::string& line) {
    return answered(line, FALLBACK);
}

// A command's own output, followed by the main loop's "\n".
inline std::string command_output(const std::string& written) {
    return written + "\n";
}

inline std::string teaching_input(const std::string& keywords, const std::string& answer) {
    return "/new\n" + keywords + "\n" + answer + "\n";
}

inline const std::string TEACHING_PROMPTS =
    ">> Quazzle. Add keywords and answer to datafile.\n"
    ">> Enter keywords: \n"
    ">> Enter answer: \n";

inline const std::string TAUGHT = command_output(TEACHING_PROMPTS + ">> OK.\n");

// An entry as the dialogue stores it.
inline std::string entry(const std::string& keywords, const std::string& answer) {
    return answer + "|" + keywords + "\n";
}

// What the program writes when its input ends at the prompt: shutdown's "\n".
inline const std::string END_OF_INPUT = "\n";
