#include "screen_layout.h"

#include "console.h"

namespace {

// Which area the console's one current window is: global as the console's window is.
screen_area current = screen_area::whole_screen;

struct rectangle {
    int left, top, right, bottom;
};

// As console_set_window takes them: the far edge counts only from row or column 1.
rectangle rectangle_of(screen_area area) {
    switch (area) {
        case screen_area::conversation:
            return {1, 1, SCREEN_COLUMNS, CONVERSATION_ROWS};
        case screen_area::input_row:
            return {1, INPUT_ROW, SCREEN_COLUMNS, SCREEN_ROWS};
        case screen_area::splash_box:
            return {23, 6, 60, 19};
        case screen_area::whole_screen:
            break;
    }
    return {1, 1, SCREEN_COLUMNS, screen_last_row()};
}

}  // namespace

int screen_last_row() {
    return console_screen_rows();
}

void use_area(screen_area area) {
    const rectangle r = rectangle_of(area);
    console_set_window(r.left, r.top, r.right, r.bottom);
    current = area;
}

screen_area current_area() {
    return current;
}
