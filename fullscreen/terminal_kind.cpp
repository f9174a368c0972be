// Whether the terminal can show the screen at all: curses draws by placing the cursor.
#include "terminal_kind.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Why the terminal type cannot be used, or empty when it can.
std::string unusable_because(const char* type) {
    if (type == nullptr || *type == '\0') return "TERM is not set";
    int error = 0;
    if (setupterm(type, STDOUT_FILENO, &error) != OK) {
        return std::string("the terminal type '") + type + "' is not known here";
    }
    const char* place_cursor = tigetstr("cup");
    const bool can_place = place_cursor != nullptr && place_cursor != reinterpret_cast<char*>(-1);
    del_curterm(cur_term);
    if (!can_place) return std::string("the terminal type '") + type + "' cannot place the cursor";
    return {};
}

}  // namespace

void require_cursor_addressing() {
    const std::string reason = unusable_because(std::getenv("TERM"));
    if (reason.empty()) return;
    std::printf("Quazzle cannot draw its screen: %s; try quazzle-portable.\n", reason.c_str());
    std::exit(1);
}
