#include "empty_datafile_hint.h"

#include <fcntl.h>

#include <cstdio>
#include <cstring>

#include "regular_file.h"

const std::string_view EMPTY_DATAFILE_HINT =
    ">> The datafile is empty: teach Quazzle an answer with /new.\n"
    ">> An example datafile: " QUAZZLE_EXAMPLES_DIR "/quazzle.dat\n";

namespace {

// Reads the file a block at a time up to its first entry.
bool holds_entry(std::FILE* file) {
    char block[4096];
    bool bar_in_line = false;
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
        for (std::size_t i = 0; i < got; ++i) {
            if (block[i] == '\n' && bar_in_line) return true;
            if (block[i] == '\n') bar_in_line = false;
            if (block[i] == '|') bar_in_line = true;
        }
    }
    return false;
}

}  // namespace

bool empty_datafile_hint_due(const char* name, bool banner_shown) {
    if (banner_shown) return false;
    std::FILE* file = open_regular_file(name, O_RDONLY, "r");
    if (!file) return false;  // nothing to say about a file that cannot be read
    const bool entry = holds_entry(file);
    std::fclose(file);
    return !entry;
}
