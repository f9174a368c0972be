/*
 * Backs the engine's ui_ calls with two globals: ui_write appends to recorded_output and
 * ui_read_line takes from the front of typed_lines. use_datafile opens a session and empties both,
 * so a test queues its lines after that call. Calls that concern only a real screen do nothing.
 */
#include "recording_edition.h"

#include <cstdio>
#include <stdexcept>

#include "datafile.h"
#include "edition_io.h"

std::string recorded_output;
std::deque<std::string> typed_lines;

listed_answers listed_candidates(const line_candidates& line) {
    listed_answers list;
    for_each_candidate_in_report_order(line, [&](std::size_t, const candidate& c) {
        list.emplace_back(candidate_text(line, c), c.hits);
    });
    return list;
}

session use_datafile(const std::string& path) {
    session conversation;
    std::FILE* stream = open_datafile(path.c_str());
    // Thrown before the globals are cleared, so a failed open leaves them as they were.
    if (!stream) throw std::runtime_error("cannot open datafile " + path);
    replace_datafile(conversation.datafile, stream, path);
    recorded_output.clear();
    typed_lines.clear();
    return conversation;
}

void ui_write(std::string_view text) {
    recorded_output += text;
}

// Whether the line last read is a piece of a longer one: it has no line end and more
// lines are queued, the next of which goes on with the rest.
static bool line_continues = false;

bool ui_read_line(std::string& line) {
    line.clear();
    line_continues = false;
    if (typed_lines.empty()) return false;
    line = typed_lines.front();
    typed_lines.pop_front();
    // With "ab" and "c\n" queued, reading "ab" sets this, and ui_line_continues then returns 'c'
    // without removing it.
    line_continues = !line.empty() && line.back() != '\n' && !typed_lines.empty();
    return true;
}

std::optional<char> ui_line_continues() {
    if (!line_continues || typed_lines.front().empty()) return std::nullopt;
    return typed_lines.front().front();
}

void ui_clear_screen() {}
void ui_shell_escape() {}
bool ui_has_shell_escape() {
    return false;
}
void ui_begin_exchange(std::string_view) {}
bool ui_echo_wanted() {
    return false;
}
bool ui_key_waiting() {
    return true;
}
void ui_end_screen() {}
void ui_close_screen() {}

void ui_exit(int status) {
    // Unwinds to the test, so code after a ui_exit call does not run.
    throw program_ended{status};
}
