#include "portable_program.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "answering.h"
#include "banner.h"
#include "command_line.h"
#include "datafile.h"
#include "edition_io.h"
#include "empty_datafile_hint.h"
#include "start_and_end.h"
#include "terminal_output.h"

static constexpr const char* PORTABLE_VERSION = "1.1i";

void run_portable_program(int argc, char** argv, candidate_collector collect) {
    handle_command_line(argc, argv, {"quazzle-portable", PORTABLE_VERSION, PORTABLE_USAGE});
    ignore_file_size_signal();
    if (output_is_terminal()) show_splash(PORTABLE_VERSION);

    session conversation;
    open_datafile_at_start(conversation, program_name, "quazzle.dat");
    const bool banner_shown = show_banner();
    // Only for someone typing: standard output, which may be read by a program, is the same.
    if (isatty(STDIN_FILENO) && empty_datafile_hint_due("quazzle.dat", banner_shown)) {
        std::fflush(stdout);
        std::fwrite(EMPTY_DATAFILE_HINT.data(), 1, EMPTY_DATAFILE_HINT.size(), stderr);
    }

    std::string line;
    line.reserve(LINE_BUFFER_SIZE);
    for (;;) {
        if (output_is_terminal()) ui_write(">");
        // The end of input ends the program as /quit does.
        if (!ui_read_line(line)) shutdown(conversation);
        handle_line(conversation, line, collect);
        ui_write("\n");
    }
}
