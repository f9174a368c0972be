#pragma once

// Ends the program with status 1, before anything is drawn and with a one-line message on
// standard error, when the terminal named by TERM cannot place the cursor (dumb, unknown
// to the terminal database, or lacking cursor addressing): the screen cannot be drawn there.
void require_cursor_addressing();
