// What quazzle-portable writes for the pieces of a session with its output to a pipe: every
// handled line is followed by the main loop's "\n", and a line that is not a command is
// echoed as ">" and the line.
#pragma once

#include <string>

inline const std::string FALLBACK =
    "Could you repeat this in other words... I don't understand it!\n";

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

// A line (with its line end, if it has one) answered with `reply`.
inline std::string answered(const std::string& line, const std::string& reply) {
    return ">" + line + reply + "\n";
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
