// make_datafile: writes a generated datafile to standard output.
//   make_datafile MEGABYTES [DISTINCT_MATCHES]
// MEGABYTES of ordinary entries (about 100 bytes each), plus DISTINCT_MATCHES entries that
// match the word "everybody", each with an answer of its own. The same arguments always
// give the same file.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "datafile_generator.h"

namespace {

bool parse_count(const char* text, std::size_t& value) {
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0' || text[0] == '-') return false;
    value = static_cast<std::size_t>(parsed);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    datafile_recipe recipe;
    std::size_t megabytes = 0;
    if (argc < 2 || argc > 3 || !parse_count(argv[1], megabytes) ||
        (argc == 3 && !parse_count(argv[2], recipe.distinct_matches))) {
        std::fprintf(stderr, "usage: make_datafile MEGABYTES [DISTINCT_MATCHES] > quazzle.dat\n");
        return 2;
    }
    recipe.bytes = megabytes * 1000 * 1000;
    write_datafile(stdout, recipe);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::perror("make_datafile");
        return 1;
    }
    return 0;
}
