// The areas of the full-screen program's 80 x 25 screen. Each is made current as a console
// window; defining a window keeps what the screen shows, so the areas share one screen.
// On a terminal of 24 rows the screen has no row 25, which only the closing line feeds
// would use: they go to row 24 instead.
#pragma once

enum class screen_area {
    whole_screen,  // rows 1-25 (1-24 on a terminal of 24 rows)
    conversation,  // rows 1-22: the banner and everything the engine writes
    input_row,     // row 24: the prompt and the line being typed
    splash_box,    // columns 23-59, rows 6-18
};

inline constexpr int SCREEN_COLUMNS = 80;
inline constexpr int SCREEN_ROWS = 25;
inline constexpr int CONVERSATION_ROWS = 22;
inline constexpr int STATUS_ROW = 23;
inline constexpr int INPUT_ROW = 24;

// Makes the area the current console window, its cursor at its column 1, row 1.
void use_area(screen_area area);

// The screen's last row: SCREEN_ROWS, or INPUT_ROW on a terminal of 24 rows.
int screen_last_row();

// The area made current last.
screen_area current_area();

// Clears the whole screen and draws the status bar; the whole screen is then current, its
// cursor at (1, INPUT_ROW). What ui_clear_screen does, apart from the scrollback.
void draw_blank_screen();
