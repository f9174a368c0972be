// PC colours on curses: the attribute byte (foreground in bits 0-3, background in bits
// 4-6, blink in bit 7) becomes one of 64 colour pairs plus standout for the intensity bit
// and blink.
#include <array>

#include "console.h"

int console_foreground = 0;
int console_background = 0;

int console_curses_colour(int pc_colour) {
    // PC order is black, blue, green, cyan, red, magenta, brown/yellow, white.
    static constexpr std::array<int, 8> curses_colour = {
        COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
        COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE,
    };
    if (pc_colour < 0 || pc_colour > 7) return pc_colour;
    return curses_colour[static_cast<std::size_t>(pc_colour)];
}

int console_colour_pair(int foreground, int background) {
    return background * 8 + foreground + 1;
}

void console_set_up_colour_pairs() {
    for (int background = 0; background < 8; ++background) {
        for (int foreground = 0; foreground < 8; ++foreground) {
            init_pair(static_cast<short>(console_colour_pair(foreground, background)),
                      static_cast<short>(console_curses_colour(foreground)),
                      static_cast<short>(console_curses_colour(background)));
        }
    }
}

attr_t console_attribute_word(int attribute) {
    const int foreground = attribute & 0x07;
    const int background = (attribute >> 4) & 0x07;
    attr_t modes = A_NORMAL;
    if (attribute & 0x80) modes |= A_BLINK;
    if (attribute & 0x08) modes |= A_STANDOUT;
    // Grey and white text on black or white stays plain, whatever the intensity and
    // blink bits say.
    switch (attribute & 0x7F) {
        case 0x07:
        case 0x0F:
        case 0x77:
        case 0x7F:
            modes = A_NORMAL;
            break;
        default:
            break;
    }
    // Without colours a background would not show at all; a monochrome screen shows it as
    // reverse video.
    if (console_without_colours && background != 0) modes |= A_REVERSE;
    return modes | static_cast<attr_t>(COLOR_PAIR(console_colour_pair(foreground, background)));
}

void console_apply_attribute(int attribute) {
    wattrset(console_window, static_cast<int>(console_attribute_word(attribute)));
}

void console_set_foreground(int colour) {
    console_ensure_started();
    console_foreground = colour;
    console_apply_attribute(console_background * 16 + colour);
}

void console_set_background(int colour) {
    console_ensure_started();
    console_background = colour;
    console_apply_attribute(colour * 16 + console_foreground);
}
