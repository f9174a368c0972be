#include "commands.h"

#include <array>
#include <optional>
#include <string>

#include "datafile.h"
#include "edition_io.h"
#include "start_and_end.h"
#include "teaching.h"
#include "words.h"

namespace {

// What the help does with a command: list it, and list it only where /system works.
enum command_flags : unsigned {
    IN_HELP = 1u << 0,             // listed in the help
    NEEDS_SHELL_ESCAPE = 1u << 1,  // listed only in an edition with a shell escape
};

struct command {
    std::string_view name;
    std::string_view usage;    // the help's left column
    std::string_view summary;  // the help's right column
    unsigned flags;
    void (*handler)(session& conversation, std::string_view line, std::size_t word_count);
};

void run_quit(session& conversation, std::string_view, std::size_t) {
    shutdown(conversation);
}

void run_new(session& conversation, std::string_view, std::size_t) {
    teach_entry(conversation);
}

void run_debug(session& conversation, std::string_view, std::size_t) {
    conversation.debug_mode = !conversation.debug_mode;
    ui_write(conversation.debug_mode ? ">> Debug mode is now: ON\n"
                                     : ">> Debug mode is now: OFF\n");
}

void run_system(session&, std::string_view, std::size_t) {
    ui_shell_escape();
}

void run_file(session& conversation, std::string_view line, std::size_t word_count) {
    if (word_count != 2) {
        ui_write(">> Wrong number of arguments.\n");
        ui_write(">> Usage is: /file <filename>\n");
        return;
    }
    const std::string name = *nth_word(line, 1);
    // A name with a NUL byte would open some other file than the one typed, and so would
    // the piece of a line too long for one read when the name runs on into the next piece.
    const std::optional<char> next = ui_line_continues();
    const bool cut_name = next && !is_word_delimiter(*next);
    const bool whole_name = name.find('\0') == std::string::npos && !cut_name;
    std::FILE* stream = whole_name ? open_datafile(name.c_str()) : nullptr;
    if (!stream) {
        ui_write(">> Could not open/create '" + name + "'. Using old datafile. \n");
        return;
    }
    replace_datafile(conversation.datafile, stream, name);
    ui_write(">> Now accessing '" + name + "'.\n");
}

void run_clear(session&, std::string_view, std::size_t) {
    ui_clear_screen();
}

void run_help(session&, std::string_view, std::size_t);

void run_chat_network(session&, std::string_view, std::size_t) {
    ui_write(">> These commands are not very useful in this program.\n");
}

// In the order of the help text.
constexpr std::array<command, 9> commands{{
    {"/quit", "/quit", "Quits Quazzle", IN_HELP, run_quit},
    {"/new", "/new", "Add new keywords to the datafile", IN_HELP, run_new},
    {"/debug", "/debug", "Toggle debug mode", IN_HELP, run_debug},
    {"/system", "/system", "Temporarily exit to shell", IN_HELP | NEEDS_SHELL_ESCAPE, run_system},
    {"/file", "/file <filename>", "Open/create a new datafile", IN_HELP, run_file},
    {"/clear", "/clear", "Clear screen", IN_HELP, run_clear},
    {"/help", "/help", "Show this help screen", IN_HELP, run_help},
    {"/join", "", "", 0, run_chat_network},
    {"/msg", "", "", 0, run_chat_network},
}};

// A row of the help: the prefix, the usage padded with blanks, the summary starting in
// character HELP_SUMMARY_COLUMN (counted from 1) of the row.
constexpr std::string_view HELP_ROW_PREFIX = ">> ";
constexpr std::size_t HELP_SUMMARY_COLUMN = 23;
constexpr std::size_t HELP_USAGE_WIDTH = HELP_SUMMARY_COLUMN - 1 - HELP_ROW_PREFIX.size();

constexpr bool usages_fit_their_column() {
    for (const command& c : commands) {
        if (c.usage.size() >= HELP_USAGE_WIDTH) return false;
    }
    return true;
}
static_assert(usages_fit_their_column(), "a usage would run into its summary");

bool listed_in_help(const command& c) {
    if (!(c.flags & IN_HELP)) return false;
    return !(c.flags & NEEDS_SHELL_ESCAPE) || ui_has_shell_escape();
}

void run_help(session&, std::string_view, std::size_t) {
    ui_write(">>\n");
    ui_write(">> Avaliable commands:\n");
    ui_write(">> ~~~~~~~~~~~~~~~~~~~\n");
    for (const command& c : commands) {
        if (!listed_in_help(c)) continue;
        std::string row(HELP_ROW_PREFIX);
        row += c.usage;
        row.append(HELP_USAGE_WIDTH - c.usage.size(), ' ');
        row += c.summary;
        row += '\n';
        ui_write(row);
    }
    ui_write(">>\n");
}

}  // namespace

bool run_command(session& conversation, std::string_view first_word, std::string_view line,
                 std::size_t word_count) {
    for (const command& c : commands) {
        if (c.name == first_word) {
            c.handler(conversation, line, word_count);
            return true;
        }
    }
    return false;
}

std::vector<std::string_view> command_names() {
    std::vector<std::string_view> names;
    for (const command& c : commands) {
        if (!(c.flags & NEEDS_SHELL_ESCAPE) || ui_has_shell_escape()) names.push_back(c.name);
    }
    return names;
}
