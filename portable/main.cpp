// quazzle-portable: the conversation on standard input and standard output.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "answering.h"
#include "banner.h"
#include "datafile.h"
#include "edition_io.h"
#include "terminal_output.h"

static constexpr const char* PORTABLE_VERSION = "1.1i";

int main() {
    ignore_file_size_signal();
    if (output_is_terminal()) show_splash(PORTABLE_VERSION);

    datafile_stream = open_datafile("quazzle.dat");
    if (!datafile_stream) {
        std::printf("Could not open '%s' .Aborting \n", "quazzle.dat");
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
