// Edition I/O of the portable program: standard input and standard output only.
#include "edition_io.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "answering.h"
#include "datafile.h"
#include "terminal_output.h"

// The most a read takes: 253 characters, the line end included.
static constexpr std::size_t PORTABLE_READ_LIMIT = LINE_BUFFER_SIZE - 3;

bool output_is_terminal() {
    return isatty(fileno(stdout)) == 1;
}

void ui_write(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

bool ui_read_line(std::string& line) {
    std::fflush(stdout);  // the prompt must be visible while the user types
    line.clear();
    int c;
    while (line.size() < PORTABLE_READ_LIMIT && (c = getc_unlocked(stdin)) != EOF) {
        line += static_cast<char>(c);
        if (c == '\n') break;
    }
    return !line.empty();
}

void ui_clear_screen() {}

void ui_shell_escape() {
    ui_write("Sorry, but this is not avaliable in this system independent version.\n");
}

bool ui_has_shell_escape() {
    return false;
}

void ui_begin_exchange(std::string_view) {}

bool ui_echo_wanted() {
    return !output_is_terminal();
}

bool ui_key_waiting() {
    return true;
}

double ui_random(int n) {
    return static_cast<double>(static_cast<long long>(n) * std::rand() / 2147483647LL);
}

void ui_end_screen() {}

void shutdown() {
    release_candidates();
    std::fclose(datafile_stream);
    ui_write("\n");
    std::exit(0);
}
