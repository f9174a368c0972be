// The checks of one datafile line for --check: each way an entry fails to do what it looks
// like it does, said as a diagnostic with the text concerned, and what the line holds for
// the checks over the whole file (repeats, answers dominated), made after.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "datafile_text.h"
#include "text_table.h"

// A problem found, on its line; a note does not make the check fail.
struct diagnostic {
    std::size_t line;
    bool is_note;
    std::string text;
};

// One entry as the lines are checked, for what is gathered over the whole file after.
struct entry_record {
    std::size_t line;         // its number
    std::string_view text;    // the whole line
    std::string_view answer;  // as the cut leaves it
    std::uint64_t text_hash;  // exact_texts::hash of each
    std::uint64_t answer_hash;
    std::uint32_t keywords_end;  // its keywords end here in entry_keywords
};

// What the checks of the lines of one part of the file find, the parts being checked side
// by side. Line numbers count from the part's first line until they are made the file's.
struct line_checks {
    std::vector<diagnostic> diagnostics;
    text_table<folded_texts> keywords;  // the part's keywords, numbered for the part
    std::vector<entry_record> entries;
    std::vector<std::uint32_t> entry_keywords;  // each entry's keywords, by the part's number
    std::size_t lines = 0;
    bool case_tables = false;                   // whether towlower and towupper know UTF-8 letters
    std::vector<std::string_view> entry_words;  // the keywords of the entry being checked

    void warn(std::size_t line, std::string text) {
        diagnostics.push_back({line, false, std::move(text)});
    }
};

// Checks one line, adding what it finds to `state`.
void check_line(line_checks& state, const datafile_line& line);
