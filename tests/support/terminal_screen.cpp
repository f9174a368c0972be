/*
 * Runs a program on a pseudo-terminal and feeds its output to a libvterm emulator, so that tests
 * can examine the screen a person would see. pump_output alone reads the terminal, and the screen
 * advances only when a wait, a send or a resize calls it; the functions that look at rows, cells
 * and the cursor show the state after the last pump. The emulator's own replies return to the
 * program through terminal_send. Columns and rows count from 1 here and from 0 in libvterm.
 */
#include "terminal_screen.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <fcntl.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using clock_type = std::chrono::steady_clock;

// The emulator's answers to the program's queries (cursor position and the like) go back
// to the program as typed input.
void answer_program(const char* bytes, std::size_t length, void* user) {
    // terminal_start registers the terminal_screen itself as the user pointer, so the object has
    // to stay at one address, which its unique_ptr ensures.
    auto* terminal = static_cast<terminal_screen*>(user);
    terminal_send(*terminal, std::string_view(bytes, length));
}

// What the program sets beside the cells: the cursor's visibility and the bell.
int note_terminal_property(VTermProp property, VTermValue* value, void* user) {
    auto* terminal = static_cast<terminal_screen*>(user);
    if (property == VTERM_PROP_CURSORVISIBLE) terminal->cursor_visible = value->boolean != 0;
    return 1;
}

int note_bell(void* user) {
    ++static_cast<terminal_screen*>(user)->bells;
    return 1;
}

// libvterm keeps the pointer to this table, so it has to outlive every screen. Callbacks left null
// are events the tests do not follow.
const VTermScreenCallbacks SCREEN_CALLBACKS = [] {
    VTermScreenCallbacks callbacks{};
    callbacks.settermprop = note_terminal_property;
    callbacks.bell = note_bell;
    return callbacks;
}();

// quiet means nothing came in time but more may follow; closed is final.
enum class output_state { read, quiet, closed };

// Reads what the program wrote, waiting at most `wait` for the first bytes, into the
// emulator. `closed` once the terminal has no more output to give (the program and
// everything it started have closed it, or we hung up).
output_state pump_output(terminal_screen& terminal, std::chrono::milliseconds wait) {
    if (terminal.master < 0) return output_state::closed;
    pollfd ready{terminal.master, POLLIN, 0};
    int waited = poll(&ready, 1, static_cast<int>(wait.count()));
    if (waited < 0 && errno == EINTR) return output_state::quiet;
    if (waited == 0) return output_state::quiet;
    char bytes[4096];
    bool any = false;
    // Reads until the terminal is empty. This relies on the non-blocking mode set in
    // terminal_start; otherwise the read after the last bytes would hang.
    for (;;) {
        ssize_t got = read(terminal.master, bytes, sizeof bytes);
        if (got > 0) {
            vterm_input_write(terminal.vterm, bytes, static_cast<std::size_t>(got));
            any = true;
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
            return any ? output_state::read : output_state::quiet;
        }
        // Bytes read earlier in this call are already in the emulator, so a caller should look at
        // the screen once more after closed.
        return output_state::closed;  // EIO or end of file: the other side is closed
    }
}

// Returns whether the child has ended, and records how. With WNOHANG it only checks, with 0 it
// blocks. Once exited is set waitpid is not called again, because the number may by then belong to
// another process.
bool reap_child(terminal_screen& terminal, int options) {
    if (terminal.exited || terminal.child < 0) return terminal.exited;
    int status = 0;
    if (waitpid(terminal.child, &status, options) != terminal.child) return false;
    terminal.exited = true;
    // A death by signal is reported as shells do: SIGKILL, number 9, gives 137.
    terminal.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    terminal.exit_signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return true;
}

std::chrono::milliseconds remaining(clock_type::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now());
    // Never negative, because poll takes a negative timeout as waiting without limit. Less than a
    // millisecond counts as 0, which callers read as time being up.
    return std::max(left, std::chrono::milliseconds(0));
}

// Lead byte first, then six bits in each following byte. U+00E9 gives C3 A9, and U+2500 gives E2
// 94 80.
void append_utf8(std::string& text, std::uint32_t code) {
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (code >> 18));
        text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

VTermScreenCell raw_cell(const terminal_screen& terminal, int column, int row) {
    VTermScreenCell cell{};
    // VTermPos takes the row first, the reverse of this function's arguments. Column 5, row 2
    // becomes {1, 4}.
    vterm_screen_get_cell(terminal.screen, VTermPos{row - 1, column - 1}, &cell);
    return cell;
}

std::string cell_text(const VTermScreenCell& cell) {
    std::string text;
    // A cell holds a base character and any combining marks, ended by 0. The value -1 marks the
    // right half of a wide character and has no text. An empty cell reads as a blank, so that the
    // text after it keeps its place.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
        if (cell.chars[i] != static_cast<std::uint32_t>(-1)) append_utf8(text, cell.chars[i]);
    }
    return text.empty() ? " " : text;
}

int palette_index(const VTermColor& colour, bool is_default) {
    // -1 stands for the default colour and also for a direct RGB colour, which has no palette
    // number.
    if (is_default || !VTERM_COLOR_IS_INDEXED(&colour)) return -1;
    return colour.indexed.idx;
}

int rows_of(const terminal_screen& terminal) {
    int rows = 0, columns = 0;
    // Asked of the emulator each time, so the answer follows terminal_resize.
    vterm_get_size(terminal.vterm, &rows, &columns);
    return rows;
}

int columns_of(const terminal_screen& terminal) {
    int rows = 0, columns = 0;
    vterm_get_size(terminal.vterm, &rows, &columns);
    return columns;
}

}  // namespace

terminal_screen::~terminal_screen() {
    // Without the exited check, this could signal an unrelated process that has been given the
    // reaped child's number.
    if (child > 0 && !exited) {
        kill(child, SIGKILL);
        reap_child(*this, 0);
    }
    if (master >= 0) close(master);
    if (vterm != nullptr) vterm_free(vterm);
}

std::unique_ptr<terminal_screen> terminal_start(const terminal_options& options) {
    auto terminal = std::make_unique<terminal_screen>();
    terminal->vterm = vterm_new(options.rows, options.columns);
    vterm_set_utf8(terminal->vterm, 1);
    vterm_output_set_callback(terminal->vterm, answer_program, terminal.get());
    terminal->screen = vterm_obtain_screen(terminal->vterm);
    vterm_screen_set_callbacks(terminal->screen, &SCREEN_CALLBACKS, terminal.get());
    // Enabled so that a full-screen program's switch to the alternate screen, and back, acts as on
    // a real terminal.
    vterm_screen_enable_altscreen(terminal->screen, 1);
    vterm_screen_reset(terminal->screen, 1);
    if (options.argv.empty()) {
        ADD_FAILURE() << "terminal_start: no program given";
        // The failure is recorded and the test goes on, so callers get a terminal with an emulator
        // but no program.
        return terminal;
    }
    winsize size{};
    size.ws_row = static_cast<unsigned short>(options.rows);
    size.ws_col = static_cast<unsigned short>(options.columns);
    // The terminal's kind and locale come first; the test's own settings may change them.
    child_setup setup = options;
    const char* locale = options.utf8 ? "C.UTF-8" : "C";
    setup.environment.insert(
        setup.environment.begin(),
        {"TERM=xterm-256color", std::string("LANG=") + locale, std::string("LC_ALL=") + locale});
    // Prepared before the fork for the same reason as the flush below: the child should do as
    // little as it can before exec.
    const child_command command(options.argv);
    std::fflush(nullptr);  // the child must not write our buffered output again
    pid_t child = forkpty(&terminal->master, nullptr, nullptr, &size);
    if (child < 0) {
        ADD_FAILURE() << "forkpty: " << std::strerror(errno);
        return terminal;
    }
    if (child == 0) exec_child(command, setup, {"LINES", "COLUMNS"});
    terminal->child = child;
    // Both pump_output, which reads until EAGAIN, and the retry in terminal_send depend on this.
    fcntl(terminal->master, F_SETFL, fcntl(terminal->master, F_GETFL) | O_NONBLOCK);
    return terminal;
}

bool terminal_wait_until(terminal_screen& terminal, const std::function<bool()>& done,
                         std::chrono::milliseconds timeout) {
    const auto deadline = clock_type::now() + timeout;
    for (;;) {
        // Checked before any reading, so a condition that already holds returns at once, even with
        // a zero timeout.
        if (done()) return true;
        if (remaining(deadline).count() == 0) return false;
        // Waiting in slices of 50 ms has done checked again even when the program writes nothing,
        // for conditions that depend on something other than the screen.
        auto wait = std::min(remaining(deadline), std::chrono::milliseconds(50));
        if (pump_output(terminal, wait) == output_state::closed) {
            return done();  // no more output will come
        }
    }
}

bool terminal_wait_for_text(terminal_screen& terminal, std::string_view text,
                            std::chrono::milliseconds timeout) {
    return terminal_wait_until(
        terminal,
        [&] {
            // Each row is searched by itself, so text that wraps onto the next row is not found,
            // nor are blanks at the end of a row, which terminal_row cuts off.
            for (int row = 1; row <= rows_of(terminal); ++row) {
                if (terminal_row(terminal, row).find(text) != std::string::npos) return true;
            }
            return false;
        },
        timeout);
}

std::string terminal_row(const terminal_screen& terminal, int row) {
    std::string text;
    for (int column = 1; column <= columns_of(terminal); ++column) {
        VTermScreenCell cell = raw_cell(terminal, column, row);
        text += cell_text(cell);
        if (cell.width == 2) ++column;  // the right half of a wide character
    }
    // In a blank row nothing is found, and npos + 1 wraps to 0, so the whole text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string terminal_dump(const terminal_screen& terminal) {
    std::string dump;
    for (int row = 1; row <= rows_of(terminal); ++row) {
        char number[16];
        std::snprintf(number, sizeof number, "%2d|", row);
        dump += number + terminal_row(terminal, row) + "\n";
    }
    return dump;
}

terminal_cell terminal_cell_at(const terminal_screen& terminal, int column, int row) {
    VTermScreenCell cell = raw_cell(terminal, column, row);
    terminal_cell shown;
    shown.text = cell_text(cell);
    shown.foreground = palette_index(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg));
    shown.background = palette_index(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg));
    shown.bold = cell.attrs.bold;
    shown.blink = cell.attrs.blink;
    shown.reverse = cell.attrs.reverse;
    shown.underline = cell.attrs.underline != 0;
    return shown;
}

terminal_position terminal_cursor(const terminal_screen& terminal) {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(terminal.vterm), &position);
    // The top left corner, 0 and 0 in libvterm, becomes column 1, row 1.
    return {position.col + 1, position.row + 1};
}

void terminal_send(terminal_screen& terminal, std::string_view keys) {
    while (!keys.empty() && terminal.master >= 0) {
        ssize_t written = write(terminal.master, keys.data(), keys.size());
        if (written > 0) {
            keys.remove_prefix(static_cast<std::size_t>(written));
        } else if (written < 0 && (errno == EAGAIN || errno == EINTR)) {
            // Let the program catch up: go on as soon as it has read, or take its output.
            pollfd ready{terminal.master, POLLIN | POLLOUT, 0};
            poll(&ready, 1, 10);
            // Taking output here prevents a deadlock: a program blocked on writing to a full
            // terminal would never get round to reading these keys.
            if (ready.revents & POLLIN) pump_output(terminal, std::chrono::milliseconds(0));
        } else {
            return;
        }
    }
}

void terminal_resize(terminal_screen& terminal, int columns, int rows) {
    pump_output(terminal, std::chrono::milliseconds(0));  // what came before, at the old size
    // The emulator changes size before the terminal does, because TIOCSWINSZ sends SIGWINCH and
    // the program's redraw is meant for the new size.
    vterm_set_size(terminal.vterm, rows, columns);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    if (terminal.master >= 0) ioctl(terminal.master, TIOCSWINSZ, &size);
}

void terminal_write_from_outside(terminal_screen& terminal, std::string_view bytes) {
    if (terminal.master < 0) return;
    // Writing to the program's side makes the bytes appear as output of another process, not as
    // typed keys; they reach the emulator at the next pump. O_NOCTTY keeps this terminal from
    // becoming the test's controlling one.
    const int other_side = open(ptsname(terminal.master), O_WRONLY | O_NOCTTY);
    if (other_side < 0) {
        ADD_FAILURE() << "cannot open the terminal: " << std::strerror(errno);
        return;
    }
    while (!bytes.empty()) {
        const ssize_t written = write(other_side, bytes.data(), bytes.size());
        if (written <= 0) break;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    close(other_side);
}

bool terminal_in_user_modes(const terminal_screen& terminal) {
    termios modes{};
    if (terminal.master < 0 || tcgetattr(terminal.master, &modes) != 0) return false;
    const tcflag_t local = ECHO | ICANON | ISIG | IEXTEN;
    // All four local flags have to be on, so a program that restored only echo, for example, does
    // not pass.
    return (modes.c_lflag & local) == local && (modes.c_iflag & ICRNL) && (modes.c_oflag & OPOST);
}

void terminal_hang_up(terminal_screen& terminal) {
    if (terminal.master < 0) return;
    close(terminal.master);
    // From here on pump_output reports closed and terminal_send drops its keys. Closing the master
    // is what the program experiences as a hang-up.
    terminal.master = -1;
}

int terminal_wait_exit(terminal_screen& terminal, std::chrono::milliseconds timeout) {
    if (terminal.child < 0) return -1;
    const auto deadline = clock_type::now() + timeout;
    while (!reap_child(terminal, WNOHANG)) {
        if (remaining(deadline).count() == 0) {
            kill(terminal.child, SIGKILL);
            reap_child(terminal, 0);
            // A timeout returns -1, although reap_child has recorded the kill in exit_status and
            // exit_signal.
            return -1;
        }
        auto wait = std::min(remaining(deadline), std::chrono::milliseconds(20));
        // Output is drained while waiting, since a program stuck writing to a full terminal would
        // not exit. On a closed terminal pump_output returns at once, and the sleep keeps the loop
        // from spinning.
        if (pump_output(terminal, wait) == output_state::closed) usleep(5000);
    }
    // Whatever the program wrote before it ended is still in the pseudo-terminal; a
    // process it left behind may keep the terminal open, so stop once it falls quiet.
    while (remaining(deadline).count() > 0 &&
           pump_output(terminal, std::chrono::milliseconds(50)) == output_state::read) {
    }
    return terminal.exit_status;
}
