// Drives the 16-bit console wrappers on a real terminal and reports what reached the
// console. Arguments: the report file, then commands, each a word and its numbers:
//   fg N, bg N          set a colour, report the stored colour
//   window L T R B      define a window, report console_get_info's edges, sizes and cursor
//   goto C R            move the cursor, report it
//   clear               clear the current window, report the cursor
//   write TEXT          write the text at the cursor
//   wait                wait for a key, so that the screen can be read
// Numbers are 16-bit patterns from 0 to 65535, handed on as signed 16-bit values.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console_carried.h"
#include "console_wrappers.h"

namespace {

std::int16_t number(char** argv, int& i) {
    return static_cast<std::int16_t>(std::strtoul(argv[++i], nullptr, 10));
}

std::string cursor() {
    return std::to_string(console_cursor_column()) + "," + std::to_string(console_cursor_row());
}

std::string info() {
    console_info record{};
    console_get_info(record);
    std::string fields;
    for (int value : {record.left, record.top, record.right, record.bottom, record.width,
                      record.height, record.cursor_column, record.cursor_row}) {
        if (!fields.empty()) fields += ',';
        fields += std::to_string(value);
    }
    return fields;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::FILE* report = std::fopen(argv[1], "w");
    if (!report) return 2;
    console_start();
    console_clear();
    for (int i = 2; i < argc; ++i) {
        const std::string command = argv[i];
        std::string result;
        if (command == "fg") {
            ui_set_foreground(number(argv, i));
            result = "fg=" + std::to_string(console_foreground);
        } else if (command == "bg") {
            ui_set_background(number(argv, i));
            result = "bg=" + std::to_string(console_background);
        } else if (command == "window") {
            const std::int16_t left = number(argv, i), top = number(argv, i);
            const std::int16_t right = number(argv, i), bottom = number(argv, i);
            ui_set_window(left, top, right, bottom);
            result = "info=" + info();
        } else if (command == "goto") {
            const std::int16_t column = number(argv, i), row = number(argv, i);
            ui_goto(column, row);
            result = "cursor=" + cursor();
        } else if (command == "clear") {
            ui_clear_window();
            result = "cursor=" + cursor();
        } else if (command == "write") {
            console_write_formatted("%s", argv[++i]);
        } else if (command == "wait") {
            while (console_poll_key() == 0) {
            }
        }
        if (!result.empty()) std::fprintf(report, "%s\n", result.c_str());
    }
    console_end();
    std::fclose(report);
    return 0;
}
