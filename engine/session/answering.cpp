#include "answering.h"

#include <new>
#include <string>

#include "commands.h"
#include "datafile.h"
#include "edition_io.h"
#include "line_candidates.h"
#include "reply.h"
#include "start_and_end.h"
#include "words.h"

namespace {

// The reply to `line` from its candidates, which are released on the way out. When memory
// runs out, the program ends with the message of the step that failed.
std::string reply_to(session& conversation, std::string_view line, candidate_collector collect) {
    line_candidates candidates;
    try {
        candidates = collect(conversation.datafile.stream.get(), line);
    } catch (const candidate_list_not_made&) {
        out_of_memory(conversation, ">> Oops, incredible low memory ! \n", false);
    } catch (const std::bad_alloc&) {
        out_of_memory(conversation, ">> Oops, no memory... \n", true);
    }
    try {
        return choose_reply(candidates, conversation.debug_mode);
    } catch (const std::bad_alloc&) {
        out_of_memory(conversation, ">> What's that? No memory left.\n", true);
    }
}

}  // namespace

bool answer_line(session& conversation, std::string& line, candidate_collector collect) {
    follow_datafile_name(conversation.datafile);  // when it fails, the file still open answers
    if (!line.empty() && line.back() == '\n') line.pop_back();
    const std::string reply = reply_to(conversation, line, collect);
    if (!reply.empty()) ui_write(reply);
    return !reply.empty();
}

void handle_line(session& conversation, std::string& line, candidate_collector collect) {
    const std::size_t word_count = count_words(line);
    if (word_count == 0) return;
    const std::string first_word = *nth_word(line, 0);
    ui_begin_exchange(line);
    if (first_word[0] == '/') {
        if (!run_command(conversation, first_word, line, word_count)) {
            ui_write(">> Sorry, but this command is not defined.\n");
        }
        return;
    }
    if (ui_echo_wanted()) {
        ui_write(">");
        ui_write(line);
    }
    if (!answer_line(conversation, line, collect)) {
        ui_write("Could you repeat this in other words... I don't understand it!\n");
    }
}
