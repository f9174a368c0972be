#include "teaching.h"

#include <string>

#include "datafile.h"
#include "edition_io.h"
#include "start_and_end.h"

// Reads one answer to a prompt of the dialogue; the end of input ends the program, so that
// nothing half-typed is ever stored.
static void read_reply(session& conversation, std::string& text) {
    if (!ui_read_line(text)) shutdown(conversation);
    ui_write("\n");
}

static void drop_line_end(std::string& text) {
    if (!text.empty() && text.back() == '\n') text.pop_back();
}

void teach_entry(session& conversation) {
    std::string keyword_part;
    std::string answer;

    ui_write(">> Quazzle. Add keywords and answer to datafile.\n");
    ui_write(">> Enter keywords: ");
    read_reply(conversation, keyword_part);
    if (keyword_part == "\n") {
        ui_write(">> Canceled.\n");
        return;
    }
    ui_write(">> Enter answer: ");
    read_reply(conversation, answer);
    if (answer == "\n") {
        ui_write(">> Canceled.\n");
        return;
    }
    drop_line_end(keyword_part);
    drop_line_end(answer);
    // An answer ends at the first "|" of its line, so one holding "|" cannot be stored.
    if (answer.find('|') != std::string::npos) {
        ui_write(">> An answer cannot contain '|'.\n");
        ui_write(">> Canceled.\n");
        return;
    }
    if (follow_datafile_name(conversation.datafile) &&
        append_entry(conversation.datafile.stream.get(), answer, keyword_part) ==
            append_result::ok) {
        ui_write(">> OK.\n");
    } else {
        ui_write(">> Could not write to the datafile. Nothing was added.\n");
    }
}
