// Edition I/O of the portable program: standard input and standard output only.
#include "edition_io.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "terminal_output.h"

// Why the first write to standard output that failed did (an errno value); 0 while every
// write succeeded. The program goes on regardless, and says so when it ends.
static int output_error = 0;

// Whether the last read filled the line buffer without reaching a line end.
static bool read_was_cut = false;

static void note_output_error() {
    if (output_error == 0 && std::ferror(stdout)) output_error = errno != 0 ? errno : EIO;
}

bool output_is_terminal() {
    return isatty(fileno(stdout)) == 1;
}

void ui_write(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) note_output_error();
}

bool ui_read_line(std::string& line) {
    // The prompt must be visible while the user types.
    if (std::fflush(stdout) != 0) note_output_error();
    line.clear();
    int c;
    while (line.size() < PORTABLE_READ_LIMIT && (c = getc_unlocked(stdin)) != EOF) {
        line += static_cast<char>(c);
        if (c == '\n') break;
    }
    read_was_cut = line.size() == PORTABLE_READ_LIMIT && line.back() != '\n';
    return !line.empty();
}

bool ui_line_continues() {
    if (!read_was_cut) return false;
    const int next = getc_unlocked(stdin);
    if (next == EOF) return false;
    std::ungetc(next, stdin);
    return true;
}

void ui_exit(int status) {
    if (std::fflush(stdout) != 0) note_output_error();
    if (output_error != 0) {
        std::fprintf(stderr, "quazzle-portable: could not write to standard output: %s\n",
                     std::strerror(output_error));
        status = 1;
    }
    std::exit(status);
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

void ui_end_screen() {}

void ui_close_screen() {
    ui_write("\n");
}
