// Keys from the terminal: whole characters, the cursor and editing keys whatever the
// terminal's type, the end of the input, the key read and the key poll.
//
// Curses is asked for bytes and cursor keys; a multibyte character is put together here
// from its bytes, so that a key is a whole character and keeps the bytes typed. (Curses'
// own wide-character read swallows the keys that follow an undecodable byte.) Curses' echo
// mode stays off: the console echoes what it reads itself, so that a multibyte character
// shows as itself rather than as "M-" escapes of its bytes.
//
// Curses knows the keys that the terminal's entry names. Terminals often send others (tmux
// with TERM=xterm-256color sends ESC [ 1 ~ for Home), so the usual sequences are taught to
// curses as well; an escape sequence that is still not known is read to its end here and
// taken as one unbound key, and Escape followed by a character is an Alt key.
#include "console_keys.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cwchar>
#include <deque>

#include "console.h"
#include "console_model.h"

int console_input_ended = 0;

namespace {

// The rest of a character's bytes arrives with its first one; this is a generous wait.
constexpr int CONTINUATION_WAIT_MS = 100;
// How long after Escape the rest of a sequence may come; Escape alone costs this wait
// twice (once in curses, once here).
constexpr int ESCAPE_WAIT_MS = 50;
constexpr int ESCAPE = 0x1B;

struct key_sequence {
    const char* bytes;
    int code;
};

// What xterm, tmux and screen, the Linux console, rxvt and PuTTY send, in both cursor-key
// modes, beside whatever the terminal's entry says.
constexpr key_sequence USUAL_SEQUENCES[] = {
    {"\x1b[A", KEY_UP},
    {"\x1bOA", KEY_UP},
    {"\x1b[B", KEY_DOWN},
    {"\x1bOB", KEY_DOWN},
    {"\x1b[C", KEY_RIGHT},
    {"\x1bOC", KEY_RIGHT},
    {"\x1b[D", KEY_LEFT},
    {"\x1bOD", KEY_LEFT},
    {"\x1b[H", KEY_HOME},
    {"\x1bOH", KEY_HOME},
    {"\x1b[1~", KEY_HOME},
    {"\x1b[7~", KEY_HOME},
    {"\x1b[F", KEY_END},
    {"\x1bOF", KEY_END},
    {"\x1b[4~", KEY_END},
    {"\x1b[8~", KEY_END},
    {"\x1b[2~", KEY_IC},
    {"\x1b[3~", KEY_DC},
    {"\x1b[5~", KEY_PPAGE},
    {"\x1b[6~", KEY_NPAGE},
    {"\x1b[5;2~", KEY_SPREVIOUS},
    {"\x1b[6;2~", KEY_SNEXT},
    {"\x1b[5$", KEY_SPREVIOUS},
    {"\x1b[6$", KEY_SNEXT},  // rxvt
    {"\x1b[2$", KEY_IC},
    {"\x1b[3$", KEY_DC},
    {"\x1b[7$", KEY_HOME},
    {"\x1b[8$", KEY_END},
    {"\x1bOM", KEY_ENTER},
    {"\x1b[1;5D", CONSOLE_KEY_WORD_LEFT},
    {"\x1b[1;5C", CONSOLE_KEY_WORD_RIGHT},
    {"\x1b[1;3D", CONSOLE_KEY_WORD_LEFT},
    {"\x1b[1;3C", CONSOLE_KEY_WORD_RIGHT},
    {"\x1b[5D", CONSOLE_KEY_WORD_LEFT},
    {"\x1b[5C", CONSOLE_KEY_WORD_RIGHT},
    {"\x1bOd", CONSOLE_KEY_WORD_LEFT},
    {"\x1bOc", CONSOLE_KEY_WORD_RIGHT},  // rxvt
    {"\x1b[3;5~", CONSOLE_KEY_ERASE_WORD_RIGHT},
};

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

typed_key function_key(int code) {
    typed_key key;
    key.kind = key_kind::function;
    key.code = code;
    return key;
}

typed_key character_key(int code) {
    typed_key key;
    key.kind = key_kind::character;
    key.code = code;
    key.bytes[0] = static_cast<char>(code);
    key.length = 1;
    if (code >= 0x80 && multibyte_locale()) complete_character(key);
    return key;
}

// The rest of a control sequence that curses did not know: parameter and intermediate
// bytes up to the final byte (ESC [ ... final; the Linux console's ESC [ [ letter).
void skip_control_sequence() {
    int code = read_code(ESCAPE_WAIT_MS);
    if (code == '[') {
        read_code(ESCAPE_WAIT_MS);
        return;
    }
    while (code != ERR && code >= 0x20 && code <= 0x3F)
        code = read_code(ESCAPE_WAIT_MS);
    while (code != ERR && code >= 0x20 && code <= 0x2F)
        code = read_code(ESCAPE_WAIT_MS);
    if (code != ERR && (code < 0x40 || code > 0x7E)) ungetch(code);  // not part of it
}

// What Escape and the key after it mean: Escape alone, an Alt key, or a sequence.
typed_key key_after_escape() {
    const int next = read_code(ESCAPE_WAIT_MS);
    switch (next) {
        case ERR:
            return function_key(CONSOLE_KEY_ESCAPE);
        case KEY_LEFT:
            return function_key(CONSOLE_KEY_WORD_LEFT);
        case KEY_RIGHT:
            return function_key(CONSOLE_KEY_WORD_RIGHT);
        case 'b':
            return function_key(CONSOLE_KEY_WORD_LEFT);
        case 'f':
            return function_key(CONSOLE_KEY_WORD_RIGHT);
        case 'd':
            return function_key(CONSOLE_KEY_ERASE_WORD_RIGHT);
        case 0x7F:
        case 0x08:
        case KEY_BACKSPACE:
            return function_key(CONSOLE_KEY_ERASE_WORD_LEFT);
        case '[':
            skip_control_sequence();
            return function_key(CONSOLE_KEY_UNBOUND);
        case 'O':
            read_code(ESCAPE_WAIT_MS);  // its one final byte
            return function_key(CONSOLE_KEY_UNBOUND);
        default:
            // A control key after Escape is a key of its own (Escape, then Return).
            if (next < 0x20) {
                ungetch(next);
                return function_key(CONSOLE_KEY_ESCAPE);
            }
            if (next < KEY_MIN) character_key(next);  // all the bytes of an Alt character
            return function_key(CONSOLE_KEY_UNBOUND);
    }
}

// One key as the terminal sent it, or none.
typed_key read_key(int wait_ms) {
    const int code = read_code(wait_ms);
    if (code == ERR) {
        if (!console_take_resize() && !console_take_continuation() && input_is_gone()) {
            console_input_ended = 1;
        }
        return {};
    }
    if (code == KEY_RESIZE) return {};  // a change of the terminal's size is no key
    if (code >= KEY_MIN) return function_key(code);
    if (code == ESCAPE) return key_after_escape();
    return character_key(code);
}

// Keys typed while the terminal was too small to show the screen; a bound keeps a long
// paste from growing it without end. Beside curses' own queue of typed keys, and like it
// one per process.
std::deque<typed_key> kept_keys;
constexpr std::size_t KEPT_KEYS_LIMIT = 4096;

}  // namespace

void console_learn_key_sequences() {
    set_escdelay(ESCAPE_WAIT_MS);
    for (const key_sequence& sequence : USUAL_SEQUENCES) {
        // A string bound to another code is unbound first, or curses keeps the old code.
        const int bound = key_defined(sequence.bytes);
        if (bound == sequence.code) continue;
        if (bound != 0) define_key(sequence.bytes, 0);
        define_key(sequence.bytes, sequence.code);
    }
}

typed_key console_take_key(int wait_ms) {
    if (console_input_ended) return {};
    if (console_take_resize() || console_take_continuation()) return {};
    if (!console_too_small && !kept_keys.empty()) {
        const typed_key key = kept_keys.front();
        kept_keys.pop_front();
        return key;
    }
    const typed_key key = read_key(wait_ms);
    if (key.kind == key_kind::none || !console_too_small) return key;
    if (kept_keys.size() < KEPT_KEYS_LIMIT) kept_keys.push_back(key);
    return {};
}

typed_key console_wait_for_key() {
    typed_key key;
    while (key.kind == key_kind::none && !console_input_ended)
        key = console_take_key(-1);
    return key;
}

std::size_t console_drop_waiting_text(int wait_ms) {
    // Read past curses, a block at a time: curses reads a byte at a time, far too slowly
    // for a large paste. A block is small enough that what follows the text in it always
    // fits curses' input queue (137 keys) again; curses holds no key of its own here, as
    // the refused key was plain text, which it takes a byte at a time.
    constexpr std::size_t BLOCK = 128;
    std::size_t dropped = 0;
    for (;;) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (poll(&input, 1, wait_ms) <= 0 || !(input.revents & POLLIN)) return dropped;
        unsigned char block[BLOCK];
        const ssize_t got = read(STDIN_FILENO, block, sizeof block);
        if (got <= 0) return dropped;
        const auto length = static_cast<std::size_t>(got);
        std::size_t text = 0;
        while (text < length && block[text] >= 0x20 && block[text] != 0x7F)
            ++text;
        dropped += text;
        if (text < length) {
            for (std::size_t i = length; i > text; --i)
                ungetch(block[i - 1]);
            return dropped;
        }
    }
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

int console_poll_key() {
    console_ensure_started();
    return console_take_key(CONSOLE_POLL_WAIT_MS).code;
}
