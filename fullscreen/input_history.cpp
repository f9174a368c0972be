#include "input_history.h"

#include <deque>

namespace {

std::deque<std::string> lines;  // oldest first
std::size_t back = 0;           // lines back from the newest that are shown; 0: none

}  // namespace

void history_add(const std::string& line) {
    if (line.empty() || (!lines.empty() && lines.back() == line)) return;
    lines.push_back(line);
    if (lines.size() > HISTORY_LINES) lines.pop_front();
}

void history_start_line() {
    back = 0;
}

bool history_recall(int step, std::string& line) {
    if (step < 0) {
        if (back >= lines.size()) return false;
        ++back;
    } else {
        if (back == 0) return false;
        --back;
    }
    line = back == 0 ? std::string() : lines[lines.size() - back];
    return true;
}
