// Edition I/O of the full-screen program: the text console's windows on the terminal.
#include "edition_io.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "answering.h"
#include "console.h"
#include "datafile.h"
#include "screen_layout.h"

// The most characters a typed line may hold; with "\n" and the NUL it fills the line buffer.
static constexpr unsigned char TYPED_LINE_LIMIT = LINE_BUFFER_SIZE - 2;

static constexpr std::size_t CONSOLE_WRITE_LIMIT = CONSOLE_FORMATTED_SIZE - 1;

static bool screen_ended = false;

// Console output takes at most CONSOLE_WRITE_LIMIT bytes at a time, so a long text goes in
// pieces (curses joins the bytes of a character cut between two pieces). "%s" would end a
// piece at a NUL byte; a NUL shows nothing, so it is left out.
void ui_write(std::string_view text) {
    while (!text.empty()) {
        const std::size_t length = std::min(text.size(), CONSOLE_WRITE_LIMIT);
        std::string piece(text.substr(0, length));
        std::erase(piece, '\0');
        console_write_formatted("%s", piece.c_str());
        text.remove_prefix(length);
    }
}

bool ui_read_line(std::string& line) {
    console_counted_line buffer{};
    buffer.maximum = TYPED_LINE_LIMIT;
    console_read_counted_line(buffer);
    line.clear();
    if (console_input_ended) return false;  // what was typed before the end is dropped
    line.assign(buffer.text, std::min<std::size_t>(buffer.count, TYPED_LINE_LIMIT));
    line += '\n';
    return true;
}

// The console refuses characters past the limit as they are typed: a line is read whole.
bool ui_line_continues() {
    return false;
}

void ui_begin_exchange(std::string_view line) {
    ui_write("\n");
    if (line.size() > SCREEN_COLUMNS) ui_write("\n");
}

bool ui_echo_wanted() {
    return true;
}

bool ui_key_waiting() {
    return console_poll_key() != 0;
}

double ui_random(int n) {
    return static_cast<double>(static_cast<long long>(n) * std::rand() / 2147483647LL);
}

void ui_end_screen() {
    if (screen_ended || !console_started) return;
    console_end();
    screen_ended = true;
}

void shutdown() {
    release_candidates();
    if (datafile_stream) {
        std::fclose(datafile_stream);
        datafile_stream = nullptr;
    }
    if (!screen_ended) {
        // Whatever the terminal shows after the program starts on a fresh bottom row.
        use_area(screen_area::whole_screen);
        console_goto(1, SCREEN_ROWS);
        ui_write("\n");
        ui_end_screen();
    }
    std::exit(0);
}
