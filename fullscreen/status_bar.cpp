// /clear and every redraw: a blank screen with the status bar on its row.
#include <string_view>

#include "console.h"
#include "edition_io.h"
#include "screen_layout.h"
#include "screen_state.h"
#include "version.h"

// After "Quazzle v" and the version: 29 characters and 38 blanks, so that the bar fills
// the row exactly.
static constexpr std::string_view CHANNEL_PIECE =
    "   *private*  #do-it-yourself                                      ";
static_assert(std::string_view("Quazzle v").size() + std::string_view(FULLSCREEN_VERSION).size() +
                  CHANNEL_PIECE.size() ==
              SCREEN_COLUMNS);

// /clear forgets the scrollback too.
void ui_clear_screen() {
    scrollback_clear(current_screen_state().conversation);
    draw_blank_screen();
}

void draw_blank_screen() {
    use_area(screen_area::whole_screen);
    console_clear();
    console_goto(1, STATUS_ROW);
    // Black on white, blinking: the only coloured text on the screen (in reverse video on a
    // terminal without colours).
    console_set_foreground(0);
    console_set_background(15);
    ui_write("Quazzle v");
    ui_write(FULLSCREEN_VERSION);
    ui_write(CHANNEL_PIECE);
    console_set_foreground(15);
    console_set_background(0);
    // A new window carries no colour attributes, so later text is drawn plainly.
    use_area(screen_area::whole_screen);
    console_goto(1, INPUT_ROW);
}
