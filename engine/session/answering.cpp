#include "answering.h"

#include <string>

#include "candidates.h"
#include "commands.h"
#include "datafile.h"
#include "edition_io.h"
#include "reply.h"
#include "words.h"

namespace {

// Writes the reply; true when it was not empty.
bool write_reply() {
    if (reply.empty()) return false;
    ui_write(reply);
    return true;
}

}  // namespace

bool answer_line(std::string& line, candidate_collector collect) {
    follow_datafile_name();  // when it fails, the file still open answers
    if (!line.empty() && line.back() == '\n') line.pop_back();
    collect(line);
    choose_reply();
    const bool answered = write_reply();
    release_candidates();
    return answered;
}

void handle_line(std::string& line, candidate_collector collect) {
    const std::size_t word_count = count_words(line);
    if (word_count == 0) return;
    const std::string first_word = *nth_word(line, 0);
    ui_begin_exchange(line);
    if (first_word[0] == '/') {
        if (!run_command(first_word, line, word_count)) {
            ui_write(">> Sorry, but this command is not defined.\n");
        }
        return;
    }
    if (ui_echo_wanted()) {
        ui_write(">");
        ui_write(line);
    }
    if (!answer_line(line, collect)) {
        ui_write("Could you repeat this in other words... I don't understand it!\n");
    }
}
