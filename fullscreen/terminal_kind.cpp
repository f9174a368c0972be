// Whether the terminal can show the screen at all: curses draws by placing the cursor.
#include "terminal_kind.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Why the terminal type cannot be used, as the start of a message, or empty when it can.
std::string unusable_because(const char* type) {
    if (type == nullptr || *type == '\0') return "Quazzle needs TERM set to the terminal's type";
    const std::string named = std::string("TERM=") + type;
    int error = 0;
    if (setupterm(type, STDOUT_FILENO, &error) != OK) {
        return "Quazzle does not know the terminal " + named;
    }
    const char* place_cursor = tigetstr("cup");
    const bool can_place = place_cursor != nullptr && place_cursor != reinterpret_cast<char*>(-1);
    del_curterm(cur_term);
    if (!can_place) return "Quazzle cannot place the cursor on " + named;
    return {};
}

}  // namespace

void require_cursor_addressing() {
    const std::string reason = unusable_because(std::getenv("TERM"));
    if (reason.empty()) return;
    std::fprintf(stderr, "%s; try quazzle-portable.\n", reason.c_str());
    std::exit(1);
}
