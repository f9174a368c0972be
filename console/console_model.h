// Inside the console: the screen model that every window is a part of.
#pragma once

#include <curses.h>

// The whole terminal as the console last drew it: one curses window, created at the start
// and kept for the whole run, whose sub-windows are the console's windows.
extern WINDOW* console_screen;

// The modes every window of the console gets: keypad, meta, idlok and scrollok.
void console_prepare_window(WINDOW* window);

// Installs the console's own handler of terminal size changes; called before curses
// starts, so that curses leaves them to the console (see console_resize.cpp).
void console_catch_resizes();

// Deals with a change of the terminal's size that came since the last call: repaints the
// screen, or shows the too-small notice. Returns whether there was one.
bool console_take_resize();

// Installs the console's handler of SIGCONT, which comes when the program goes on after it
// was stopped from anywhere (Ctrl-Z, or a stop signal sent from elsewhere).
void console_catch_continuations();

// Deals with a continuation that came since the last call: takes the terminal's modes
// again and repaints the screen, when the program is the terminal's foreground. Returns
// whether there was one.
bool console_take_continuation();
