/*
 * Steps through sent lines by their distance from the newest, laying the current input's edits
 * over them so the sent lines stay unchanged.
 */
#include "input_history.h"

void history_add(input_history& history, const std::string& line) {
    if (line.empty() || (!history.lines.empty() && history.lines.back() == line)) return;
    history.lines.push_back(line);
    if (history.lines.size() > HISTORY_LINES) history.lines.pop_front();
}

void history_start_line(input_history& history) {
    history.back = 0;
    history.edited.clear();
}

bool history_recall(input_history& history, int step, std::string& line) {
    const std::size_t from = history.back;
    if (step < 0) {
        if (history.back >= history.lines.size()) return false;
        ++history.back;
    } else {
        if (history.back == 0) return false;
        --history.back;
    }
    history.edited[from] = line;
    const auto kept = history.edited.find(history.back);
    // Position 0 has no sent line, but leaving it stored its text in edited; with three lines,
    // back 1 gives index 2, the newest.
    line = kept != history.edited.end() ? kept->second
                                        : history.lines[history.lines.size() - history.back];
    return true;
}
