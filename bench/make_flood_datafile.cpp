// make_flood_datafile: writes a datafile that floods the candidate index to standard output.
//   make_flood_datafile old-constants|fixed-key|random ENTRIES
// Every entry matches the word "flood". With old-constants, all answers hash alike under the
// hash's constants from before it was keyed; with fixed-key, under the key whose second word
// is FIXED_KEY_SECOND; random gives answers of the same shape that collide no more than chance.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "flood_datafile.h"

int main(int argc, char** argv) {
    const char* const usage =
        "usage: make_flood_datafile old-constants|fixed-key|random ENTRIES > quazzle.dat\n";
    if (argc != 3) {
        std::fputs(usage, stderr);
        return 2;
    }
    flood_kind kind;
    if (std::strcmp(argv[1], "old-constants") == 0) {
        kind = flood_kind::old_constants;
    } else if (std::strcmp(argv[1], "fixed-key") == 0) {
        kind = flood_kind::fixed_key;
    } else if (std::strcmp(argv[1], "random") == 0) {
        kind = flood_kind::random_same_shape;
    } else {
        std::fputs(usage, stderr);
        return 2;
    }
    char* end = nullptr;
    const unsigned long long entries = std::strtoull(argv[2], &end, 10);
    if (end == argv[2] || *end != '\0' || argv[2][0] == '-') {
        std::fputs(usage, stderr);
        return 2;
    }
    write_flood_datafile(stdout, kind, static_cast<std::size_t>(entries));
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::perror("make_flood_datafile");
        return 1;
    }
    return 0;
}
