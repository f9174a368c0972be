#include "datafile_check.h"

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "answer_dominance.h"
#include "datafile_text.h"
#include "line_pitfalls.h"
#include "side_by_side.h"
#include "text_table.h"

namespace {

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
    // Each answer's keywords sorted and counted, side by side in slices of answers: first how
    // many distinct keywords each has, then, their places known, the keywords and counts.
    answer_keywords result;
    result.keyword_numbers = static_cast<std::uint32_t>(state.keywords.size());
    std::vector<std::uint32_t> distinct(answers, 0);
    std::vector<std::uint32_t> tally(gathered.size());  // the counts, beside the keywords
    const std::size_t shares = threads_for(answers / 65536);
    const auto slice_of = [&](std::size_t share) {
        return std::pair{answers * share / shares, answers * (share + 1) / shares};
    };
    run_side_by_side(shares, [&](std::size_t share) {
        const auto [from, to] = slice_of(share);
        for (std::size_t a = from; a < to; ++a) {
            const auto first = gathered.begin() + starts[a];
            const auto last = gathered.begin() + starts[a + 1];
            std::sort(first, last);
            // Each distinct keyword to the front of the range, its count beside it.
            std::uint32_t kept = 0;
            for (std::uint32_t i = starts[a]; i < starts[a + 1]; ++i) {
                if (kept > 0 && gathered[starts[a] + kept - 1] == gathered[i]) {
                    ++tally[starts[a] + kept - 1];
                } else {
                    gathered[starts[a] + kept] = gathered[i];
                    tally[starts[a] + kept] = 1;
                    ++kept;
                }
            }
            distinct[a] = kept;
        }
    });
    result.starts.assign(answers + 1, 0);
    for (std::size_t a = 0; a < answers; ++a)
        result.starts[a + 1] = result.starts[a] + distinct[a];
    result.keywords.resize(result.starts[answers]);
    result.counts.resize(result.starts[answers]);
    run_side_by_side(shares, [&](std::size_t share) {
        const auto [from, to] = slice_of(share);
        for (std::size_t a = from; a < to; ++a) {
            std::copy_n(gathered.begin() + starts[a], distinct[a],
                        result.keywords.begin() + result.starts[a]);
            std::copy_n(tally.begin() + starts[a], distinct[a],
                        result.counts.begin() + result.starts[a]);
        }
    });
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
    std::vector<line_checks> checked(parts.size());
    const auto check_part = [&](std::size_t n) {
        line_checks& state = checked[n];
        state.case_tables = case_tables;
        const std::uint64_t base = static_cast<std::uint64_t>(parts[n].data() - bytes.data());
        for_each_datafile_line(parts[n], [&](datafile_line line) {
            line.offset += base;
            check_line(state, line);
            state.lines = line.number;
        });
    };
    run_side_by_side(parts.size(), check_part);

    // The parts' entries and keywords each go to their place among the file's, side by
    // side; the parts' keywords are numbered for the file first, in file order.
    file_totals totals;
    std::vector<std::size_t> lines_before(parts.size() + 1, 0);
    std::vector<std::size_t> entries_before(parts.size() + 1, 0);
    std::vector<std::size_t> keywords_before(parts.size() + 1, 0);
    std::vector<std::vector<std::uint32_t>> keyword_numbers(parts.size());
    for (std::size_t n = 0; n < parts.size(); ++n) {
        lines_before[n + 1] = lines_before[n] + checked[n].lines;
        entries_before[n + 1] = entries_before[n] + checked[n].entries.size();
        keywords_before[n + 1] = keywords_before[n] + checked[n].entry_keywords.size();
        for (const std::string_view keyword : checked[n].keywords.texts)
            keyword_numbers[n].push_back(totals.keywords.number_of(keyword).number);
    }
    totals.entries = entries_before.back();
    totals.keyword_count = keywords_before.back();
    totals.records.resize(totals.entries);
    totals.entry_keyword_starts.assign(totals.entries + 1, 0);
    totals.entry_keywords.resize(totals.keyword_count);
    run_side_by_side(parts.size(), [&](std::size_t n) {
        line_checks& part = checked[n];
        std::size_t e = entries_before[n];
        std::size_t k = keywords_before[n];
        std::uint32_t keywords_begin = 0;
        for (entry_record& entry : part.entries) {
            entry.line += lines_before[n];
            for (std::uint32_t local = keywords_begin; local < entry.keywords_end; ++local)
                totals.entry_keywords[k++] = keyword_numbers[n][part.entry_keywords[local]];
            keywords_begin = entry.keywords_end;
            totals.entry_keyword_starts[e + 1] = static_cast<std::uint32_t>(k);
            totals.records[e++] = entry;
        }
        for (diagnostic& d : part.diagnostics)
            d.line += lines_before[n];
    });
    for (line_checks& part : checked) {
        for (diagnostic& d : part.diagnostics)
            totals.diagnostics.push_back(std::move(d));
        part = line_checks{};  // its memory back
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
