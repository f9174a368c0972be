#include "datafile_check.h"

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cwctype>
#include <string>
#include <string_view>
#include <vector>

#include "answer_dominance.h"
#include "datafile.h"
#include "datafile_entries.h"
#include "datafile_text.h"
#include "side_by_side.h"
#include "text_table.h"
#include "utf8_text.h"
#include "words.h"

namespace {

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
struct check_state {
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

// What the whole file holds, gathered from its parts in file order.
struct file_totals {
    std::vector<diagnostic> diagnostics;
    std::vector<entry_record> records;  // of every entry, in file order
    text_table<folded_texts> keywords;
    std::vector<std::string_view> answer_texts;    // of each answer
    std::vector<std::size_t> answer_first_lines;   // of each answer, where it is first
    std::vector<std::uint32_t> answer_line_count;  // of each answer, on how many lines
    std::vector<std::uint32_t> entry_answers;      // each entry's answer
    std::vector<std::uint32_t> entry_keyword_starts{0};
    std::vector<std::uint32_t> entry_keywords;  // each entry's keywords, by number
    std::size_t entries = 0;
    std::size_t keyword_count = 0;

    void warn(std::size_t line, std::string text) {
        diagnostics.push_back({line, false, std::move(text)});
    }
};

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
void check_split_keywords(check_state& state, std::size_t line, std::string_view part) {
    std::size_t at = 0;
    while (at < part.size()) {
        while (at < part.size() && (part[at] == ' ' || part[at] == ','))
            ++at;
        std::size_t end = at;
        while (end < part.size() && part[end] != ' ' && part[end] != ',')
            ++end;
        const std::string_view piece = part.substr(at, end - at);
        for (std::size_t i = 1; i + 1 < piece.size(); ++i) {
            if (is_word_delimiter(piece[i]) && !is_word_delimiter(piece[i - 1]) &&
                !is_word_delimiter(piece[i + 1])) {
                state.warn(line, "keyword " + quoted(piece) + " is split at " +
                                     quoted(piece.substr(i, 1)) + " into " +
                                     listed(words_of(piece)) + ", each looked up on its own");
                break;
            }
        }
        at = end;
    }
}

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
        if (length == 1) {
            out += keyword[at++];
            continue;
        }
        const std::uint32_t c = code_point(keyword, at, length);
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
void check_unfolded_letters(check_state& state, std::size_t line,
                            const std::vector<std::string_view>& keywords) {
    for (const std::string_view keyword : keywords) {
        if (std::all_of(keyword.begin(), keyword.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
            continue;
        }
        if (!state.case_tables || first_invalid_utf8(keyword) != std::string_view::npos) continue;
        const std::string other = other_case(keyword);
        if (other == keyword) continue;
        if (std::find(keywords.begin(), keywords.end(), other) != keywords.end()) continue;
        state.warn(line, "keyword " + quoted(keyword) +
                             " has letters outside A-Z, which match only in the case written: " +
                             quoted(other) + " does not match it");
    }
}

void check_keyword_bytes(check_state& state, std::size_t line, std::string_view keyword,
                         bool is_last, bool line_ends_in_cr) {
    for (std::size_t i = 0; i < keyword.size(); ++i) {
        const auto byte = static_cast<unsigned char>(keyword[i]);
        if (byte >= 0x20 && byte != 0x7F) continue;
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
void check_keyword_part_cut(check_state& state, std::size_t line, std::string_view part) {
    if (part.size() <= KEYWORD_PART_LIMIT) return;
    std::string text = "keyword part is " + std::to_string(part.size()) +
                       " bytes long; only its first " + std::to_string(KEYWORD_PART_LIMIT) +
                       " count: ";
    std::size_t lost_from = KEYWORD_PART_LIMIT;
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
        lost_from = end;
    }
    const std::vector<std::string_view> lost = words_of(part.substr(lost_from));
    if (!lost.empty()) {
        if (lost_from != KEYWORD_PART_LIMIT) text += ", and ";
        text += listed(lost) + (lost.size() == 1 ? " is" : " are") + " lost";
    }
    state.warn(line, text);
}

void check_answer_cut(check_state& state, std::size_t line, std::string_view answer) {
    if (answer.size() <= ANSWER_LIMIT) return;
    const std::string_view kept = cut_answer(answer);
    std::size_t tail = std::min<std::size_t>(kept.size(), 24);
    while (tail > 1 && cut_inside_character(kept, kept.size() - tail))
        --tail;  // the quoted end starts with a whole character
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

bool is_blank(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

bool looks_like_comment(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) return false;
    const std::string_view rest = text.substr(start);
    return rest.starts_with('#') || rest.starts_with("//") || rest.starts_with(';');
}

void check_encoding(check_state& state, const datafile_line& line) {
    const std::size_t invalid = first_invalid_utf8(line.text);
    if (invalid == std::string_view::npos) return;
    const std::size_t from = invalid < 16 ? 0 : invalid - 16;
    state.warn(line.number, "not valid UTF-8 at byte offset " +
                                std::to_string(line.offset + invalid) + ", in " +
                                quoted(line.text.substr(from, invalid - from + 16)) +
                                ": typing in UTF-8 cannot match it");
}

void check_entry(check_state& state, const datafile_line& line, std::size_t bar) {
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
        std::string_view last;
        for_each_word(entry.keyword_part, [&](std::string_view word) { last = word; });
        if (last.ends_with('\r') && entry.keyword_part.ends_with('\r')) {
            state.warn(line.number, "line ends in CR LF: the CR is part of the last keyword " +
                                        quoted(last) + ", which typed words never match");
        }
    }
    check_split_keywords(state, line.number, entry.keyword_part);

    std::vector<std::string_view>& keywords = state.entry_words;  // reused: no allocation
    keywords.clear();
    for_each_word(entry.keyword_part, [&](std::string_view word) { keywords.push_back(word); });
    if (keywords.empty()) {
        state.warn(line.number, "no keywords after \"|\": the entry never matches");
    }
    for (std::size_t i = 0; i < keywords.size(); ++i) {
        check_keyword_bytes(state, line.number, keywords[i], i + 1 == keywords.size(), ends_in_cr);
    }
    check_unfolded_letters(state, line.number, keywords);

    for (const std::string_view keyword : keywords)
        state.entry_keywords.push_back(state.keywords.number_of(keyword).number);
    state.entries.push_back({line.number, text, entry.answer, exact_texts::hash(text),
                             exact_texts::hash(entry.answer),
                             static_cast<std::uint32_t>(state.entry_keywords.size())});
}

void check_line(check_state& state, const datafile_line& line) {
    check_encoding(state, line);
    const std::size_t bar = line.text.find('|');
    if (bar != std::string_view::npos) {
        check_entry(state, line, bar);
    } else if (!is_blank(line.text) && !looks_like_comment(line.text)) {
        state.warn(line.number, "no \"|\" in the line: it is no entry and never answers");
    }
}

// Each answer's keywords over all its entries, counted and sorted.
answer_keywords keywords_by_answer(const file_totals& state) {
    const std::size_t answers = state.answer_texts.size();
    std::vector<std::uint32_t> starts(answers + 1, 0);
    for (std::size_t e = 0; e < state.entries; ++e) {
        starts[state.entry_answers[e] + 1] +=
            state.entry_keyword_starts[e + 1] - state.entry_keyword_starts[e];
    }
    for (std::size_t a = 1; a <= answers; ++a)
        starts[a] += starts[a - 1];
    std::vector<std::uint32_t> gathered(state.entry_keywords.size());
    std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
    for (std::size_t e = 0; e < state.entries; ++e) {
        for (std::uint32_t k = state.entry_keyword_starts[e]; k < state.entry_keyword_starts[e + 1];
             ++k) {
            gathered[next[state.entry_answers[e]]++] = state.entry_keywords[k];
        }
    }
    answer_keywords result;
    result.keyword_numbers = static_cast<std::uint32_t>(state.keywords.size());
    result.starts.reserve(answers + 1);
    for (std::size_t a = 0; a < answers; ++a) {
        const auto first = gathered.begin() + starts[a];
        const auto last = gathered.begin() + starts[a + 1];
        std::sort(first, last);
        for (auto k = first; k != last; ++k) {
            if (k != first && *k == *(k - 1)) {
                ++result.counts.back();
            } else {
                result.keywords.push_back(*k);
                result.counts.push_back(1);
            }
        }
        result.starts.push_back(static_cast<std::uint32_t>(result.keywords.size()));
    }
    return result;
}

void check_dominance(file_totals& state) {
    const std::vector<dominated_answer> found = find_dominated_answers(keywords_by_answer(state));
    // The texts, which a large file may have many of, are written side by side.
    std::vector<diagnostic> written(found.size());
    const std::size_t shares = threads_for(found.size() / 4096);
    run_side_by_side(shares, [&](std::size_t share) {
        for (std::size_t i = share; i < found.size(); i += shares) {
            const dominated_answer& d = found[i];
            const std::string by = quoted(state.answer_texts[d.by]) + " (line " +
                                   std::to_string(state.answer_first_lines[d.by]) + ")";
            written[i] = {state.answer_first_lines[d.answer], false,
                          "answer " + quoted(state.answer_texts[d.answer]) +
                              (d.never_chosen ? " is never chosen: " + by +
                                                    " has each of its keywords more often"
                                              : " can at best tie: " + by +
                                                    " has each of its keywords at least as often")};
        }
    });
    for (diagnostic& d : written)
        state.diagnostics.push_back(std::move(d));
}

// Adds a checked part to the totals: its lines numbered after those before it, and its
// keywords numbered for the file.
void add_part(file_totals& totals, check_state& part, std::size_t lines_before) {
    for (diagnostic& d : part.diagnostics) {
        d.line += lines_before;
        totals.diagnostics.push_back(std::move(d));
    }
    std::vector<std::uint32_t> keyword_numbers;
    for (const std::string_view keyword : part.keywords.texts)
        keyword_numbers.push_back(totals.keywords.number_of(keyword).number);
    std::uint32_t keywords_begin = 0;
    for (entry_record& entry : part.entries) {
        entry.line += lines_before;
        for (std::uint32_t k = keywords_begin; k < entry.keywords_end; ++k)
            totals.entry_keywords.push_back(keyword_numbers[part.entry_keywords[k]]);
        totals.entry_keyword_starts.push_back(
            static_cast<std::uint32_t>(totals.entry_keywords.size()));
        totals.keyword_count += entry.keywords_end - keywords_begin;
        keywords_begin = entry.keywords_end;
        totals.records.push_back(entry);
    }
    totals.entries += part.entries.size();
}

// For every entry, the first entry with the same answer (`by_answer`) or the same line.
// The texts are shared out to threads by their hashes, each thread going through the
// entries in file order for the texts that are its own.
std::vector<std::uint32_t> first_alike(const std::vector<entry_record>& records, bool by_answer) {
    std::vector<std::uint32_t> first(records.size());
    const std::size_t shares = threads_for(records.size() / 65536);
    // Which share each entry's text is, in a list every thread reads through.
    std::vector<std::uint8_t> share_of(records.size());
    for (std::size_t e = 0; e < records.size(); ++e) {
        const std::uint64_t hash = by_answer ? records[e].answer_hash : records[e].text_hash;
        share_of[e] = static_cast<std::uint8_t>((hash >> 40) % shares);
    }
    run_side_by_side(shares, [&](std::size_t share) {
        text_table<exact_texts> texts;
        std::vector<std::uint32_t> firsts;  // by the text's number
        for (std::uint32_t e = 0; e < records.size(); ++e) {
            if (share_of[e] != share) continue;
            const entry_record& r = records[e];
            const std::uint64_t hash = by_answer ? r.answer_hash : r.text_hash;
            const auto found = texts.number_of(by_answer ? r.answer : r.text, hash);
            if (found.is_new) firsts.push_back(e);
            first[e] = firsts[found.number];
        }
    });
    return first;
}

// Numbers the answers in the order they first come, and reports lines met before and
// answers on several lines.
void number_answers(file_totals& totals) {
    const std::vector<std::uint32_t> same_answer = first_alike(totals.records, true);
    const std::vector<std::uint32_t> same_line = first_alike(totals.records, false);
    totals.entry_answers.resize(totals.records.size());
    for (std::uint32_t e = 0; e < totals.records.size(); ++e) {
        const entry_record& entry = totals.records[e];
        const std::uint32_t first = same_answer[e];
        if (first == e) {
            totals.entry_answers[e] = static_cast<std::uint32_t>(totals.answer_texts.size());
            totals.answer_texts.push_back(entry.answer);
            totals.answer_first_lines.push_back(entry.line);
            totals.answer_line_count.push_back(0);
        } else {
            totals.entry_answers[e] = totals.entry_answers[first];
        }
        const std::uint32_t answer = totals.entry_answers[e];
        ++totals.answer_line_count[answer];
        if (same_line[e] != e) {
            totals.warn(entry.line, "the same line as line " +
                                        std::to_string(totals.records[same_line[e]].line) +
                                        ": the hits of both add up");
        } else if (first != e) {
            totals.diagnostics.push_back({entry.line, true,
                                          "answer " + quoted(entry.answer) + " also on line " +
                                              std::to_string(totals.answer_first_lines[answer]) +
                                              ": the hits of its lines add up"});
        }
    }
}

// The file cut into `count` parts of whole lines, about equal in size.
std::vector<std::string_view> parts_of(std::string_view bytes, std::size_t count) {
    std::vector<std::string_view> parts;
    std::size_t from = 0;
    for (std::size_t n = 1; n <= count && from < bytes.size(); ++n) {
        std::size_t to = n == count ? bytes.size() : bytes.size() / count * n;
        if (to < from) to = from;
        const std::size_t line_end = bytes.find('\n', to == 0 ? 0 : to - 1);
        to = line_end == std::string_view::npos ? bytes.size() : line_end + 1;
        parts.push_back(bytes.substr(from, to - from));
        from = to;
    }
    return parts;
}

// A part of at least this many bytes is worth a thread of its own.
constexpr std::size_t PART_SIZE = 1 << 20;

// Checks the lines of the file, in parts side by side on threads when it is large, and
// gathers what they hold.
file_totals check_lines(std::string_view bytes, bool case_tables) {
    const std::size_t count = threads_for(bytes.size() / PART_SIZE);
    const std::vector<std::string_view> parts = parts_of(bytes, count);
    std::vector<check_state> checked(parts.size());
    const auto check_part = [&](std::size_t n) {
        check_state& state = checked[n];
        state.case_tables = case_tables;
        const std::uint64_t base = static_cast<std::uint64_t>(parts[n].data() - bytes.data());
        for_each_datafile_line(parts[n], [&](datafile_line line) {
            line.offset += base;
            check_line(state, line);
            state.lines = line.number;
        });
    };
    run_side_by_side(parts.size(), check_part);

    file_totals totals;
    std::size_t entries = 0;
    std::size_t keywords = 0;
    for (const check_state& part : checked) {
        entries += part.entries.size();
        keywords += part.entry_keywords.size();
    }
    totals.records.reserve(entries);
    totals.entry_keyword_starts.reserve(entries + 1);
    totals.entry_keywords.reserve(keywords);
    std::size_t lines_before = 0;
    for (check_state& part : checked) {
        add_part(totals, part, lines_before);
        lines_before += part.lines;
        part = check_state{};  // its memory back before the next
    }
    number_answers(totals);
    return totals;
}

std::string plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

int check_datafile(const char* program, const std::string& name) {
    datafile_text text;
    if (!read_datafile_text(program, name, text)) return 1;
    // Which letters beyond A-Z have another case: the C library's tables of a UTF-8 locale.
    const std::string old_locale = std::setlocale(LC_CTYPE, nullptr);
    const bool case_tables = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
    file_totals state = check_lines(text.bytes, case_tables);
    std::setlocale(LC_CTYPE, old_locale.c_str());
    check_dominance(state);

    std::stable_sort(state.diagnostics.begin(), state.diagnostics.end(),
                     [](const diagnostic& a, const diagnostic& b) { return a.line < b.line; });
    std::size_t warnings = 0;
    for (const diagnostic& d : state.diagnostics) {
        warnings += d.is_note ? 0 : 1;
        std::printf("%s:%zu: %s: %s\n", name.c_str(), d.line, d.is_note ? "note" : "warning",
                    d.text.c_str());
    }
    const std::size_t spread = static_cast<std::size_t>(
        std::count_if(state.answer_line_count.begin(), state.answer_line_count.end(),
                      [](std::uint32_t lines) { return lines > 1; }));
    std::printf("%s: %s, %s, %s on several lines, %s, %s; %s\n", name.c_str(),
                plural(state.entries, "entry", "entries").c_str(),
                plural(state.answer_texts.size(), "distinct answer", "distinct answers").c_str(),
                plural(spread, "answer", "answers").c_str(),
                plural(state.keyword_count, "keyword", "keywords").c_str(),
                plural(state.keywords.size(), "distinct keyword", "distinct keywords").c_str(),
                plural(warnings, "warning", "warnings").c_str());
    return warnings == 0 ? 0 : 1;
}
