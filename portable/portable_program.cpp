#include "portable_program.h"

#include <string>

#include "answering.h"
#include "banner.h"
#include "command_line.h"
#include "datafile.h"
#include "edition_io.h"
#include "start_and_end.h"
#include "terminal_output.h"

static constexpr const char* PORTABLE_VERSION = "1.1i";

void run_portable_program(int argc, char** argv, candidate_collector collect) {
    handle_command_line(argc, argv, {"quazzle-portable", PORTABLE_VERSION, PORTABLE_USAGE});
    ignore_file_size_signal();
    if (output_is_terminal()) show_splash(PORTABLE_VERSION);

    session conversation;
    open_datafile_at_start(conversation, program_name, "quazzle.dat");
    show_banner();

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
