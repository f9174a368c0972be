/*
 * Examines one physical line at a time for entries that behave differently from how they read, and
 * adds its warnings to the state passed in. A line with a "|" goes on to check_entry, which tests
 * partly the raw text, where the length limits have not yet cut anything, and partly the entry as
 * split_entry gives it. It then numbers the keywords and records the entry, which the checks over
 * the whole file build on. Lines have to come in file order, since the recorded keyword ends are
 * running totals.
 */
#include "line_pitfalls.h"

#include <algorithm>
#include <cwctype>

#include "datafile.h"
#include "datafile_entries.h"
#include "utf8_text.h"
#include "words.h"

namespace {

// Quotes the words and joins them for a sentence: three come out as "a", "b" and "c", one stands
// alone, and none gives an empty text.
std::string listed(const std::vector<std::string_view>& words) {
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) out += i + 1 == words.size() ? " and " : ", ";
        out += quoted(words[i]);
    }
    return out;
}

std::vector<std::string_view> words_of(std::string_view text) {
    std::vector<std::string_view> words;
    for_each_word(text, [&](std::string_view word) { words.push_back(word); });
    return words;
}

// A keyword part's blank- and comma-separated pieces that the word splitter cuts into
// several words, at a hyphen, an apostrophe or another delimiter with a word byte on each
// side ("don't", "e-mail").
void check_split_keywords(line_checks& state, std::size_t line, std::string_view part) {
    // Each pass skips separators and takes the piece up to the next blank or comma. Separators at
    // the end of the part leave an empty piece, which the inner loop passes over.
    std::size_t at = 0;
    while (at < part.size()) {
        while (at < part.size() && (part[at] == ' ' || part[at] == ','))
            ++at;
        std::size_t end = at;
        while (end < part.size() && part[end] != ' ' && part[end] != ',')
            ++end;
        const std::string_view piece = part.substr(at, end - at);
        // Starts at 1 and stops before the last byte, so both neighbours exist; a delimiter at the
        // edge of a piece splits nothing. In "don't" the apostrophe at i = 3 stands between two
        // word bytes and is reported.
        for (std::size_t i = 1; i + 1 < piece.size(); ++i) {
            if (is_word_delimiter(piece[i]) && !is_word_delimiter(piece[i - 1]) &&
                !is_word_delimiter(piece[i + 1])) {
                state.warn(line, "keyword " + quoted(piece) + " is split at " +
                                     quoted(piece.substr(i, 1)) + " into " +
                                     listed(words_of(piece)) + ", each looked up on its own");
                // One warning is enough for a piece, as it lists all the words the piece falls
                // into.
                break;
            }
        }
        at = end;
    }
}

// Appends the code point in one to four bytes by its size. For ä, 0xE4, the lead is 0xC0 | 3 =
// 0xC3 and the second byte 0x80 | 0x24 = 0xA4. The value is not checked, so the caller has to pass
// a real character.
void append_utf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Undoes append_utf8 for a sequence already found valid. The length picks the lead byte's mask and
// must be 1 to 4: for C3 A4 it is 2, 0xC3 & 0x1F gives 3, and (3 << 6) | 0x24 gives 0xE4.
std::uint32_t code_point(std::string_view text, std::size_t at, std::size_t length) {
    static constexpr unsigned char LEAD_BITS[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    std::uint32_t c = static_cast<unsigned char>(text[at]) & LEAD_BITS[length];
    for (std::size_t i = 1; i < length; ++i)
        c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    return c;
}

// The keyword with its letters outside A-Z in their other case (Ä for ä, ä for Ä), or the
// keyword itself when it has none that has another case. Not valid UTF-8: itself.
std::string other_case(std::string_view keyword) {
    std::string out;
    for (std::size_t at = 0; at < keyword.size();) {
        const std::size_t length = utf8_sequence_length(keyword, at);
        if (length == 0) return std::string(keyword);
        // ASCII letters keep their case, so a result that differs from the keyword differs in its
        // other letters alone.
        if (length == 1) {
            out += keyword[at++];
            continue;
        }
        const std::uint32_t c = code_point(keyword, at, length);
        // Each character is switched on its own: lower case if that changes it, else upper case,
        // so "äÖ" becomes "Äö". Both functions go by the LC_CTYPE locale in force, which
        // check_datafile sets before the lines are checked and restores after.
        const auto lower = static_cast<std::uint32_t>(std::towlower(static_cast<wint_t>(c)));
        append_utf8(out, lower != c
                             ? lower
                             : static_cast<std::uint32_t>(std::towupper(static_cast<wint_t>(c))));
        at += length;
    }
    return out;
}

// Keywords with letters beyond A-Z, which match only in the case written; unless the entry
// holds the other case too.
void check_unfolded_letters(line_checks& state, std::size_t line,
                            const std::vector<std::string_view>& keywords) {
    for (const std::string_view keyword : keywords) {
        if (std::all_of(keyword.begin(), keyword.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
            continue;
        }
        // Without the locale's tables the other case is not known, and bytes that are not valid
        // UTF-8, such as a character halved by the length limit, give no letters to switch.
        if (!state.case_tables || first_invalid_utf8(keyword) != std::string_view::npos) continue;
        const std::string other = other_case(keyword);
        if (other == keyword) continue;
        if (std::find(keywords.begin(), keywords.end(), other) != keywords.end()) continue;
        state.warn(line, "keyword " + quoted(keyword) +
                             " has letters outside A-Z, which match only in the case written: " +
                             quoted(other) + " does not match it");
    }
}

// Reports the first control byte it finds and stops, so a keyword gets at most one warning here.
// Bytes from 0x80 up pass, being left to the encoding and case checks.
void check_keyword_bytes(line_checks& state, std::size_t line, std::string_view keyword,
                         bool is_last, bool line_ends_in_cr) {
    for (std::size_t i = 0; i < keyword.size(); ++i) {
        const auto byte = static_cast<unsigned char>(keyword[i]);
        if (byte >= 0x20 && byte != 0x7F) continue;
        // The CR of a CR LF line end has a warning of its own in check_entry, and is not reported
        // twice.
        if (byte == '\r' && is_last && line_ends_in_cr && i + 1 == keyword.size()) continue;
        if (byte == '\t') {
            state.warn(line, "Tab inside keyword " + quoted(keyword) +
                                 ": it is one keyword, not two, and typed words never hold a Tab");
        } else {
            state.warn(line, "control character inside keyword " + quoted(keyword));
        }
        return;
    }
}

// The keyword part past its cut: what is lost, and the word the cut shortens.
void check_keyword_part_cut(line_checks& state, std::size_t line, std::string_view part) {
    // Needs the part before it is cut, or there would be nothing to report. Returning here also
    // makes part[KEYWORD_PART_LIMIT] below a valid index.
    if (part.size() <= KEYWORD_PART_LIMIT) return;
    std::string text = "keyword part is " + std::to_string(part.size()) +
                       " bytes long; only its first " + std::to_string(KEYWORD_PART_LIMIT) +
                       " count: ";
    std::size_t lost_from = KEYWORD_PART_LIMIT;
    // A word is shortened just when the bytes on both sides of the cut belong to it. Were the
    // limit 8, "red,greenish" would keep "red,gree", and "greenish" would be reported as cut to
    // "gree".
    if (!is_word_delimiter(part[KEYWORD_PART_LIMIT - 1]) &&
        !is_word_delimiter(part[KEYWORD_PART_LIMIT])) {
        std::size_t start = KEYWORD_PART_LIMIT - 1;
        while (start > 0 && !is_word_delimiter(part[start - 1]))
            --start;
        std::size_t end = KEYWORD_PART_LIMIT;
        while (end < part.size() && !is_word_delimiter(part[end]))
            ++end;
        text += quoted(part.substr(start, end - start)) + " is cut to " +
                quoted(part.substr(start, KEYWORD_PART_LIMIT - start));
        // The shortened word has been named already, so the list of lost words starts behind it.
        lost_from = end;
    }
    const std::vector<std::string_view> lost = words_of(part.substr(lost_from));
    if (!lost.empty()) {
        // lost_from has moved past the limit exactly when a shortened word was named, and the
        // sentence then goes on from it.
        if (lost_from != KEYWORD_PART_LIMIT) text += ", and ";
        text += listed(lost) + (lost.size() == 1 ? " is" : " are") + " lost";
    }
    state.warn(line, text);
}

void check_answer_cut(line_checks& state, std::size_t line, std::string_view answer) {
    if (answer.size() <= ANSWER_LIMIT) return;
    const std::string_view kept = cut_answer(answer);
    std::size_t tail = std::min<std::size_t>(kept.size(), 24);
    while (tail > 1 && cut_inside_character(kept, kept.size() - tail))
        --tail;  // the quoted end starts with a whole character
    // quoted() brings its own opening quote, which substr(1) drops because the one before the dots
    // already stands for it.
    std::string text = "answer is " + std::to_string(answer.size()) +
                       " bytes long; only its first " + std::to_string(ANSWER_LIMIT) +
                       " count, so it ends in \"..." +
                       quoted(kept.substr(kept.size() - tail)).substr(1);
    if (first_invalid_utf8(answer) == std::string_view::npos &&
        cut_inside_character(answer, ANSWER_LIMIT)) {
        text += ", cut inside a UTF-8 character";
    }
    state.warn(line, text);
}

// True for an empty text as well, so empty lines and lines of a lone CR pass without a warning.
bool is_blank(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

// Used in two opposite ways: with a "|" such a line is warned about, since it is an entry after
// all; without one it is left alone, as it does what it seems to.
bool looks_like_comment(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) return false;
    const std::string_view rest = text.substr(start);
    return rest.starts_with('#') || rest.starts_with("//") || rest.starts_with(';');
}

void check_encoding(line_checks& state, const datafile_line& line) {
    const std::size_t invalid = first_invalid_utf8(line.text);
    if (invalid == std::string_view::npos) return;
    // Shows up to 16 bytes before the bad one and 16 from it on: at position 40 the excerpt is
    // bytes 24 to 55, at position 5 it starts at 0. substr stops at the line's end by itself.
    const std::size_t from = invalid < 16 ? 0 : invalid - 16;
    state.warn(line.number, "not valid UTF-8 at byte offset " +
                                std::to_string(line.offset + invalid) + ", in " +
                                quoted(line.text.substr(from, invalid - from + 16)) +
                                ": typing in UTF-8 cannot match it");
}

// `bar` must be the place of the first "|" in the line. The raw halves are kept beside the split
// entry because the cut checks need the lengths from before the limits apply.
void check_entry(line_checks& state, const datafile_line& line, std::size_t bar) {
    const std::string_view text = line.text;
    const bool ends_in_cr = text.ends_with('\r');
    const std::string_view raw_answer = text.substr(0, bar);
    const std::string_view raw_part = text.substr(bar + 1);
    datafile_entry entry;
    split_entry(text, entry);

    if (looks_like_comment(text)) {
        state.warn(line.number, quoted(text.substr(text.find_first_not_of(" \t"), 1)) +
                                    " starts no comment: the line is an entry with the answer " +
                                    quoted(entry.answer));
    }
    if (entry.answer.empty()) {
        state.warn(line.number,
                   "empty answer: when it wins, nothing is written but the fallback text");
    }
    check_answer_cut(state, line.number, raw_answer);
    // Further bars are not reported separately. The word around the second is found by widening to
    // the nearest delimiter or end on either side.
    if (const std::size_t second = raw_part.find('|'); second != std::string_view::npos) {
        std::size_t start = second;
        while (start > 0 && !is_word_delimiter(raw_part[start - 1]))
            --start;
        std::size_t end = second;
        while (end < raw_part.size() && !is_word_delimiter(raw_part[end]))
            ++end;
        state.warn(line.number, "a second \"|\": the answer ends at the first, and " +
                                    quoted(raw_part.substr(start, end - start)) +
                                    " is read as a keyword");
    }
    check_keyword_part_cut(state, line.number, raw_part);
    if (ends_in_cr) {
        // Each word overwrites the one before, which leaves the last. With no words it stays empty
        // and the test below fails.
        std::string_view last;
        for_each_word(entry.keyword_part, [&](std::string_view word) { last = word; });
        // Looking at the cut part too leaves out a line whose CR lies beyond the length limit and
        // so reaches no keyword.
        if (last.ends_with('\r') && entry.keyword_part.ends_with('\r')) {
            state.warn(line.number, "line ends in CR LF: the CR is part of the last keyword " +
                                        quoted(last) + ", which typed words never match");
        }
    }
    check_split_keywords(state, line.number, entry.keyword_part);

    std::vector<std::string_view>& keywords = state.entry_words;  // reused: no allocation
    keywords.clear();
    for_each_word(entry.keyword_part, [&](std::string_view word) { keywords.push_back(word); });
    // The entry is still recorded below, with an empty range of keywords, so that its line and
    // answer take part in the checks for repeats.
    if (keywords.empty()) {
        state.warn(line.number, "no keywords after \"|\": the entry never matches");
    }
    for (std::size_t i = 0; i < keywords.size(); ++i) {
        check_keyword_bytes(state, line.number, keywords[i], i + 1 == keywords.size(), ends_in_cr);
    }
    check_unfolded_letters(state, line.number, keywords);

    // A keyword written twice is stored twice, as keywords_by_answer counts the repeats. The
    // numbers are those of this state; check_lines maps them to numbers for the whole file.
    for (const std::string_view keyword : keywords)
        state.entry_keywords.push_back(state.keywords.number_of(keyword).number);
    // The last field is where the entry's keywords end; they begin where the previous entry's
    // ended. Entries of 2 and 3 keywords store 2 and 5, so the second has places 2 to 4. This must
    // therefore follow the loop above. The line number counts within the part, and check_lines
    // adds the lines before it.
    state.entries.push_back({line.number, text, entry.answer, exact_texts::hash(text),
                             exact_texts::hash(entry.answer),
                             static_cast<std::uint32_t>(state.entry_keywords.size())});
}

}  // namespace

void check_line(line_checks& state, const datafile_line& line) {
    check_encoding(state, line);
    const std::size_t bar = line.text.find('|');
    // A "|" at position 0 makes an entry too, with an empty answer that check_entry reports.
    if (bar != std::string_view::npos) {
        check_entry(state, line, bar);
    } else if (!is_blank(line.text) && !looks_like_comment(line.text)) {
        state.warn(line.number, "no \"|\" in the line: it is no entry and never answers");
    }
}
