// What the full-screen program keeps of its screen beside the cells the console holds:
// the lines typed, the conversation's scrollback, where the next exchange starts.
#pragma once

#include "input_history.h"
#include "scrollback.h"

struct screen_state {
    input_history history;
    scrollback conversation;
    // Where on the conversation's last row the next exchange starts: after the text the
    // engine left there, so that an answer, which ends without a line end, stays on its
    // row when the exchange's line end scrolls it up.
    int exchange_column = 1;
};

// The program's one screen state, made by main. The engine's calls of the edition I/O
// carry no context, so they reach it through this; everything below them gets it passed.
void use_screen_state(screen_state& state);
screen_state& current_screen_state();
