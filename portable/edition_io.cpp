// Edition I/O of the portable program: standard input and standard output only.
#include "edition_io.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "part_threads.h"
#include "shown_characters.h"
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

static void write_bytes(std::string_view bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) note_output_error();
}

// On a terminal, control characters in answers, the banner and names would be commands to
// the terminal (a title set, the screen cleared): they show as ^X there, as the full-screen
// program shows them. A pipe or a file gets the bytes as stored. Whether standard output
// is a terminal is asked at the first write only: asking at every write would add a
// system call to each.
void ui_write(std::string_view text) {
    static const bool to_terminal = output_is_terminal();
    if (to_terminal) {
        write_bytes(console_written_text(text));
    } else {
        write_bytes(text);
    }
}

// Whether the next read of standard input would wait: nothing to read yet, and not at its
// end. Lines already in stdin's own buffer are not seen; with such lines the memory is only
// given back sooner than needed.
static bool input_would_wait() {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    return poll(&input, 1, 0) == 0;
}

bool ui_read_line(std::string& line) {
    // The prompt must be visible while the user types.
    if (std::fflush(stdout) != 0) note_output_error();
    if (input_would_wait()) give_back_free_memory();
    line.clear();
    int c;
    while (line.size() < PORTABLE_READ_LIMIT && (c = getc_unlocked(stdin)) != EOF) {
        line += static_cast<char>(c);
        if (c == '\n') break;
    }
    read_was_cut = line.size() == PORTABLE_READ_LIMIT && line.back() != '\n';
    return !line.empty();
}

std::optional<char> ui_line_continues() {
    if (!read_was_cut) return std::nullopt;
    const int next = getc_unlocked(stdin);
    if (next == EOF) return std::nullopt;
    std::ungetc(next, stdin);
    return static_cast<char>(next);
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
