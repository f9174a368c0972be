// quazzle-portable: the conversation on standard input and standard output.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "answering.h"
#include "banner.h"
#include "command_line.h"
#include "datafile.h"
#include "edition_io.h"
#include "open_failure.h"
#include "terminal_output.h"

static constexpr const char* PORTABLE_VERSION = "1.1i";

int main(int argc, char** argv) {
    handle_command_line(argc, argv, {"quazzle-portable", PORTABLE_VERSION, PORTABLE_USAGE});
    ignore_file_size_signal();
    if (output_is_terminal()) show_splash(PORTABLE_VERSION);

    datafile_stream = open_datafile("quazzle.dat");
    if (!datafile_stream) {
        const int error = errno;
        std::printf("Could not open '%s' .Aborting \n", "quazzle.dat");
        report_open_failure("quazzle.dat", error);
        end_program(1);
    }
    datafile_name = "quazzle.dat";
    show_banner();

    std::string line;
    line.reserve(LINE_BUFFER_SIZE);
    for (;;) {
        if (output_is_terminal()) ui_write(">");
        if (!ui_read_line(line)) shutdown();  // end of input ends the program as /quit does
        handle_line(line);
        ui_write("\n");
    }
}
