// Runs the console operations named by its arguments, in order, for the screen tests;
// then exits without ending the console, so that the terminal keeps showing the screen.
//
// Each argument is NAME or NAME:VALUES (numbers separated by commas, or a text taken as
// is). What the queries find is appended to the file "report" in the working directory,
// one line each, so that reporting leaves the screen alone.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "console_carried.h"

namespace {

std::FILE* report = nullptr;

void say(const std::string& line) {
    std::fprintf(report, "%s\n", line.c_str());
    std::fflush(report);
}

std::vector<int> numbers(const std::string& values) {
    std::vector<int> list;
    const char* p = values.c_str();
    while (*p != '\0') {
        char* end = nullptr;
        const long value = std::strtol(p, &end, 0);
        if (end == p) break;
        list.push_back(static_cast<int>(value));
        p = *end == ',' ? end + 1 : end;
    }
    list.resize(std::max<std::size_t>(list.size(), 4), 0);
    return list;
}

void report_info() {
    console_info record{};
    console_get_info(record);
    std::uint8_t field[sizeof record];
    std::memcpy(field, &record, sizeof record);
    std::string line = "info";
    for (std::uint8_t value : field) {
        line += ' ';
        line += std::to_string(value);
    }
    say(line);
}

void read_counted(int maximum) {
    console_counted_line buffer;
    std::memset(&buffer, '#', sizeof buffer);  // nothing of this may survive the read
    buffer.maximum = static_cast<unsigned char>(maximum);
    const char* text = console_read_counted_line(buffer);
    say("line " + std::to_string(buffer.count) + " " +
        (text == buffer.text ? "in-place" : "elsewhere") + " " + text);
}

void read_formatted() {
    int number = 0;
    char word[64] = "";
    const int result = console_read_formatted("%d %63s", &number, word);
    say("formatted " + std::to_string(result) + " " + std::to_string(number) + " " + word);
}

void poll_until_key() {
    int key = 0;
    while ((key = console_poll_key()) == 0 && !console_input_ended) {
    }
    say(console_input_ended ? "poll ended" : "poll " + std::to_string(key));
}

// Whether the terminal echoes and edits lines itself, as a shell expects it to.
void report_modes() {
    termios modes{};
    tcgetattr(STDOUT_FILENO, &modes);
    say(std::string("modes echo ") + ((modes.c_lflag & ECHO) ? "on" : "off") + " lines " +
        ((modes.c_lflag & ICANON) ? "on" : "off"));
}

using operation = std::function<void(const std::string&)>;

const std::map<std::string, operation>& operations() {
    static const std::map<std::string, operation> table = {
        {"start", [](const std::string&) { console_start(); }},
        {"end", [](const std::string&) { console_end(); }},
        {"ensure", [](const std::string&) { console_ensure_started(); }},
        {"window",
         [](const std::string& v) {
             auto n = numbers(v);
             console_set_window(n[0], n[1], n[2], n[3]);
         }},
        {"clear", [](const std::string&) { console_clear(); }},
        {"goto",
         [](const std::string& v) {
             auto n = numbers(v);
             console_goto(n[0], n[1]);
         }},
        {"write", [](const std::string& v) { console_write_formatted("%s", v.c_str()); }},
        {"text", [](const std::string& v) { console_write_text(v.c_str()); }},
        {"char",
         [](const std::string& v) {
             say("char " + std::to_string(console_write_char(numbers(v)[0])));
         }},
        {"eol", [](const std::string&) { console_clear_to_line_end(); }},
        {"insert", [](const std::string&) { console_insert_line(); }},
        {"delete", [](const std::string&) { console_delete_line(); }},
        {"fg", [](const std::string& v) { console_set_foreground(numbers(v)[0]); }},
        {"bg", [](const std::string& v) { console_set_background(numbers(v)[0]); }},
        {"attr", [](const std::string& v) { console_set_attribute(numbers(v)[0]); }},
        {"bright", [](const std::string&) { console_bright(); }},
        {"dim", [](const std::string&) { console_dim(); }},
        {"normal", [](const std::string&) { console_normal_attributes(); }},
        {"cursor",
         [](const std::string&) {
             const int column = console_cursor_column();
             const int row = console_cursor_row();
             say("cursor " + std::to_string(column) + " " + std::to_string(row));
         }},
        {"info", [](const std::string&) { report_info(); }},
        {"read-line", [](const std::string& v) { read_counted(numbers(v)[0]); }},
        {"read-formatted", [](const std::string&) { read_formatted(); }},
        {"key", [](const std::string&) { say("key " + std::to_string(console_read_key_echo())); }},
        {"poll", [](const std::string&) { say("poll " + std::to_string(console_poll_key())); }},
        {"poll-wait", [](const std::string&) { poll_until_key(); }},
        {"ended", [](const std::string&) { say("ended " + std::to_string(console_input_ended)); }},
        // Tells the test that the console is started and the keys it types are awaited.
        {"ready", [](const std::string&) { say("ready"); }},
        {"modes", [](const std::string&) { report_modes(); }},
        // As under nohup: a hang-up leaves the program running, so it sees its input end.
        {"ignore-hangup", [](const std::string&) { signal(SIGHUP, SIG_IGN); }},
    };
    return table;
}

}  // namespace

int main(int argc, char** argv) {
    report = std::fopen("report", "a");
    if (report == nullptr) return 2;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const std::size_t colon = argument.find(':');
        const std::string name = argument.substr(0, colon);
        const std::string values = colon == std::string::npos ? "" : argument.substr(colon + 1);
        auto found = operations().find(name);
        if (found == operations().end()) {
            std::fprintf(stderr, "console_driver: unknown operation %s\n", name.c_str());
            return 2;
        }
        found->second(values);
    }
    say("done");
    return 0;
}
