/*
 * Polls standard input without consuming anything; a timeout leaves revents zero and so gives
 * false.
 */
#include "terminal_input.h"

#include <poll.h>
#include <unistd.h>

bool terminal_input_ended(int milliseconds) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, milliseconds) < 0) return false;  // interrupted: ask again later
    return (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}
