// Keys from the terminal: whole characters, the end of the input, the key read and the key
// poll.
//
// Curses is asked for bytes and cursor keys; a multibyte character is put together here
// from its bytes, so that a key is a whole character and keeps the bytes typed. (Curses'
// own wide-character read swallows the keys that follow an undecodable byte.) Curses' echo
// mode stays off: the console echoes what it reads itself, so that a multibyte character
// shows as itself rather than as "M-" escapes of its bytes.
#include "console_keys.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cwchar>

#include "console.h"
#include "console_model.h"

int console_input_ended = 0;

namespace {

// The rest of a character's bytes arrives with its first one; this is a generous wait.
constexpr int CONTINUATION_WAIT_MS = 100;

bool multibyte_locale() {
    return MB_CUR_MAX > 1;
}

int read_code(int wait_ms) {
    wtimeout(console_window, wait_ms);
    const int code = wgetch(console_window);
    wtimeout(console_window, -1);
    return code;
}

// After curses gave no key: whether that is because the input is gone for good (end of
// file, hang-up, a closed descriptor), rather than because no key has come yet or one came
// in just now.
bool input_is_gone() {
    // A read from the terminal's background fails at once, again and again.
    if (!console_owns_terminal()) {
        console_take_terminal_back();
        if (!console_owns_terminal()) return true;
    }
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, 0) <= 0) return false;
    if (input.revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
    // Readable with nothing to read is the end of the input.
    int waiting = 0;
    return ioctl(STDIN_FILENO, FIONREAD, &waiting) != 0 || waiting == 0;
}

// Reads the bytes that follow the first byte of a multibyte character and decodes them.
// A byte that cannot continue the character is left for the next key.
void complete_character(typed_key& key) {
    for (;;) {
        std::mbstate_t state{};
        wchar_t character = 0;
        const std::size_t used = std::mbrtowc(&character, key.bytes, key.length, &state);
        if (used == static_cast<std::size_t>(-2) && key.length < sizeof key.bytes) {
            const int next = read_code(CONTINUATION_WAIT_MS);
            if (next != ERR && next < 0x100) {
                key.bytes[key.length++] = static_cast<char>(next);
                continue;
            }
            if (next != ERR) ungetch(next);
        } else if (used == static_cast<std::size_t>(-1) && key.length > 1) {
            ungetch(static_cast<unsigned char>(key.bytes[--key.length]));
        } else if (used != static_cast<std::size_t>(-1) && used != static_cast<std::size_t>(-2)) {
            key.code = static_cast<int>(character);
            return;
        }
        key.readable = false;
        return;
    }
}

}  // namespace

typed_key console_take_key(int wait_ms) {
    typed_key key;
    if (console_input_ended) return key;
    if (console_take_resize()) return key;
    const int code = read_code(wait_ms);
    if (code == ERR) {
        if (!console_take_resize() && input_is_gone()) console_input_ended = 1;
        return key;
    }
    // A change of the terminal's size is no key, and while the terminal is too small to
    // show the screen no key is taken.
    if (code == KEY_RESIZE || console_too_small) return key;
    key.code = code;
    if (code >= KEY_MIN) {
        key.kind = key_kind::function;
        return key;
    }
    key.kind = key_kind::character;
    key.bytes[0] = static_cast<char>(code);
    key.length = 1;
    if (code >= 0x80 && multibyte_locale()) complete_character(key);
    return key;
}

typed_key console_wait_for_key() {
    typed_key key;
    while (key.kind == key_kind::none && !console_input_ended)
        key = console_take_key(-1);
    return key;
}

void console_echo_key(const typed_key& key) {
    if (key.kind != key_kind::character) return;
    if (!multibyte_locale() || (key.readable && key.code < 0x80)) {
        waddch(console_window, static_cast<unsigned char>(key.bytes[0]));
    } else {
        const wchar_t shown[] = {key.readable ? static_cast<wchar_t>(key.code) : L'\uFFFD', L'\0'};
        waddnwstr(console_window, shown, 1);
    }
}

int console_read_key_echo() {
    console_ensure_started();
    const typed_key key = console_wait_for_key();
    if (key.kind == key_kind::none) return 0;
    console_echo_key(key);
    wrefresh(console_window);
    return key.code;
}

int console_poll_key() {
    console_ensure_started();
    return console_take_key(CONSOLE_POLL_WAIT_MS).code;
}
