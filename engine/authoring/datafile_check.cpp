#include "datafile_check.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "answer_dominance.h"
#include "datafile_text.h"
#include "fill_later.h"
#include "line_pitfalls.h"
#include "side_by_side.h"
#include "text_table.h"

namespace {

// What the whole file holds, gathered from its parts in file order.
struct file_totals {
    std::vector<diagnostic> diagnostics;
    // Of every entry, in file order, as the parts of the file were checked.
    std::vector<std::vector<entry_record>> record_parts;
    std::vector<std::size_t> entries_before;  // of each part
    std::size_t distinct_keywords = 0;
    std::vector<std::string_view> answer_texts;    // of each answer
    std::vector<std::size_t> answer_first_lines;   // of each answer, where it is first
    std::vector<std::uint32_t> answer_line_count;  // of each answer, on how many lines
    std::vector<std::uint32_t> entry_answers;      // each entry's answer
    fill_later_vector<std::uint32_t> entry_keyword_starts;
    fill_later_vector<std::uint32_t> entry_keywords;  // each entry's keywords, by number
    std::size_t entries = 0;
    std::size_t keyword_count = 0;

    void warn(std::size_t line, std::string text) {
        diagnostics.push_back({line, false, std::move(text)});
    }
    // Calls on_record(e, record) for every entry e, in file order.
    template <class OnRecord>
    void for_each_record(OnRecord&& on_record) const {
        std::uint32_t e = 0;
        for (const std::vector<entry_record>& part : record_parts) {
            for (const entry_record& record : part)
                on_record(e++, record);
        }
    }
    const entry_record& record(std::size_t e) const {
        const std::size_t part = static_cast<std::size_t>(
            std::upper_bound(entries_before.begin(), entries_before.end(), e) -
            entries_before.begin() - 1);
        return record_parts[part][e - entries_before[part]];
    }
};

// Each answer's keywords over all its entries, counted and sorted.
answer_keywords keywords_by_answer(const file_totals& state) {
    const std::size_t answers = state.answer_texts.size();
    const std::size_t shares = threads_for(answers / 65536);
    // Each answer's entries, in file order: the entries sorted by answer, by counting.
    std::vector<std::uint32_t> entry_starts(answers + 1, 0);
    for (std::size_t e = 0; e < state.entries; ++e)
        ++entry_starts[state.entry_answers[e] + 1];
    for (std::size_t a = 1; a <= answers; ++a)
        entry_starts[a] += entry_starts[a - 1];
    std::vector<std::uint32_t> entries_by_answer(state.entries);
    {
        std::vector<std::uint32_t> next(entry_starts.begin(), entry_starts.end() - 1);
        for (std::uint32_t e = 0; e < state.entries; ++e)
            entries_by_answer[next[state.entry_answers[e]]++] = e;
    }
    const auto entry_keywords_of = [&](std::uint32_t e) {
        return state.entry_keyword_starts[e + 1] - state.entry_keyword_starts[e];
    };
    // Where each answer's keywords go, then the keywords gathered there, side by side.
    const auto slice_of = [&](std::size_t share) {
        return std::pair{answers * share / shares, answers * (share + 1) / shares};
    };
    std::vector<std::uint32_t> starts(answers + 1, 0);
    run_side_by_side(shares, [&](std::size_t share) {
        const auto [from, to] = slice_of(share);
        for (std::size_t a = from; a < to; ++a) {
            for (std::uint32_t i = entry_starts[a]; i < entry_starts[a + 1]; ++i)
                starts[a + 1] += entry_keywords_of(entries_by_answer[i]);
        }
    });
    for (std::size_t a = 1; a <= answers; ++a)
        starts[a] += starts[a - 1];
    fill_later_vector<std::uint32_t> gathered(state.entry_keywords.size());
    run_side_by_side(shares, [&](std::size_t share) {
        const auto [from, last] = slice_of(share);
        for (std::size_t a = from; a < last; ++a) {
            auto to = gathered.begin() + starts[a];
            for (std::uint32_t i = entry_starts[a]; i < entry_starts[a + 1]; ++i) {
                const std::uint32_t e = entries_by_answer[i];
                const auto keywords = state.entry_keywords.begin() + state.entry_keyword_starts[e];
                to = std::copy(keywords, keywords + entry_keywords_of(e), to);
            }
        }
    });
    // Each answer's keywords sorted and counted, side by side in slices of answers: first how
    // many distinct keywords each has, then, their places known, the keywords and counts.
    answer_keywords result;
    result.keyword_numbers = static_cast<std::uint32_t>(state.distinct_keywords);
    std::vector<std::uint32_t> distinct(answers, 0);
    fill_later_vector<std::uint32_t> tally(gathered.size());  // the counts, beside the keywords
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

// The number's decimal digits, added to the end of `out`.
void append_number(std::string& out, std::size_t n) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(digits, end);
}

// The diagnostic of an answer another answer dominates.
void append_dominance_text(std::string& out, const file_totals& state, const dominated_answer& d) {
    out += "answer ";
    append_quoted(out, state.answer_texts[d.answer]);
    out += d.never_chosen ? " is never chosen: " : " can at best tie: ";
    append_quoted(out, state.answer_texts[d.by]);
    out += " (line ";
    append_number(out, state.answer_first_lines[d.by]);
    out += d.never_chosen ? ") has each of its keywords more often"
                          : ") has each of its keywords at least as often";
}

// For every entry, the first entry with the same answer and the first with the same line.
struct alike_entries {
    std::vector<std::uint32_t> same_answer;
    std::vector<std::uint32_t> same_line;
};

// The texts are shared out to threads by their hashes, each thread going through the entries
// in file order for the answers and the lines that are its own.
alike_entries first_alike(const file_totals& totals) {
    const std::size_t entries = totals.entries;
    alike_entries first{std::vector<std::uint32_t>(entries), std::vector<std::uint32_t>(entries)};
    const std::size_t shares = threads_for(entries / 65536);
    // Which share each entry's answer and line are, in lists every thread reads through.
    std::vector<std::uint8_t> answer_share(entries);
    std::vector<std::uint8_t> line_share(entries);
    std::vector<std::size_t> own(shares, 0);
    totals.for_each_record([&](std::uint32_t e, const entry_record& r) {
        answer_share[e] = static_cast<std::uint8_t>((r.answer_hash >> 40) % shares);
        line_share[e] = static_cast<std::uint8_t>((r.text_hash >> 40) % shares);
        ++own[answer_share[e]];
    });
    const auto number_alike = [&](std::size_t share, bool by_answer) {
        const std::vector<std::uint8_t>& share_of = by_answer ? answer_share : line_share;
        std::vector<std::uint32_t>& result = by_answer ? first.same_answer : first.same_line;
        text_table<exact_texts> texts;
        texts.reserve(own[share]);          // about as many lines as answers are its own
        std::vector<std::uint32_t> firsts;  // by the text's number
        firsts.reserve(own[share]);
        totals.for_each_record([&](std::uint32_t e, const entry_record& r) {
            if (share_of[e] != share) return;
            const auto found = by_answer ? texts.number_of(r.answer, r.answer_hash)
                                         : texts.number_of(r.text, r.text_hash);
            if (found.is_new) firsts.push_back(e);
            result[e] = firsts[found.number];
        });
    };
    run_side_by_side(2 * shares, [&](std::size_t task) { number_alike(task / 2, task % 2 == 0); });
    return first;
}

// Numbers the answers in the order they first come, and reports lines met before and
// answers on several lines.
void number_answers(file_totals& totals) {
    const alike_entries alike = first_alike(totals);
    const std::vector<std::uint32_t>& same_answer = alike.same_answer;
    const std::vector<std::uint32_t>& same_line = alike.same_line;
    totals.entry_answers.resize(totals.entries);
    totals.answer_texts.reserve(totals.entries);
    totals.answer_first_lines.reserve(totals.entries);
    totals.answer_line_count.reserve(totals.entries);
    totals.for_each_record([&](std::uint32_t e, const entry_record& entry) {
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
                                        std::to_string(totals.record(same_line[e]).line) +
                                        ": the hits of both add up");
        } else if (first != e) {
            totals.diagnostics.push_back({entry.line, true,
                                          "answer " + quoted(entry.answer) + " also on line " +
                                              std::to_string(totals.answer_first_lines[answer]) +
                                              ": the hits of its lines add up"});
        }
    });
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

// The numbers for the file of each part's distinct keywords, by the part's number, and how
// many distinct keywords the file has. Any numbering that gives equal keywords one number
// will do: the keywords are shared out to threads by their hashes, each numbering its own,
// and the threads' numbers then follow one another.
std::vector<std::vector<std::uint32_t>> number_keywords(const std::vector<line_checks>& parts,
                                                        std::size_t& distinct) {
    std::vector<std::vector<std::uint32_t>> numbers(parts.size());
    std::vector<std::vector<std::uint64_t>> hashes(parts.size());
    std::size_t all = 0;
    for (const line_checks& part : parts)
        all += part.keywords.size();
    const std::size_t shares = threads_for(all / 65536);
    const auto share_of = [&](std::uint64_t h) { return (h >> 40) % shares; };
    run_side_by_side(parts.size(), [&](std::size_t n) {
        numbers[n].resize(parts[n].keywords.size());
        hashes[n].reserve(parts[n].keywords.size());
        for (const std::string_view keyword : parts[n].keywords.texts)
            hashes[n].push_back(folded_texts::hash(keyword));
    });
    std::vector<std::size_t> own(shares + 1, 0);  // each share's count, then where it starts
    run_side_by_side(shares, [&](std::size_t share) {
        text_table<folded_texts> table;
        for (std::size_t n = 0; n < parts.size(); ++n) {
            for (std::size_t i = 0; i < hashes[n].size(); ++i) {
                if (share_of(hashes[n][i]) != share) continue;
                numbers[n][i] = table.number_of(parts[n].keywords.texts[i], hashes[n][i]).number;
            }
        }
        own[share + 1] = table.size();
    });
    for (std::size_t share = 1; share <= shares; ++share)
        own[share] += own[share - 1];
    distinct = own[shares];
    run_side_by_side(parts.size(), [&](std::size_t n) {
        for (std::size_t i = 0; i < numbers[n].size(); ++i)
            numbers[n][i] += static_cast<std::uint32_t>(own[share_of(hashes[n][i])]);
    });
    return numbers;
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
        // Room for an entry on every line, and for a few keywords each, made once.
        const auto lines =
            static_cast<std::size_t>(std::count(parts[n].begin(), parts[n].end(), '\n'));
        state.entries.reserve(lines + 1);
        state.entry_keywords.reserve(8 * (lines + 1));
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
    for (std::size_t n = 0; n < parts.size(); ++n) {
        lines_before[n + 1] = lines_before[n] + checked[n].lines;
        entries_before[n + 1] = entries_before[n] + checked[n].entries.size();
        keywords_before[n + 1] = keywords_before[n] + checked[n].entry_keywords.size();
    }
    const std::vector<std::vector<std::uint32_t>> keyword_numbers =
        number_keywords(checked, totals.distinct_keywords);
    totals.entries = entries_before.back();
    totals.keyword_count = keywords_before.back();
    totals.entries_before = entries_before;
    totals.entry_keyword_starts.resize(totals.entries + 1);
    totals.entry_keyword_starts[0] = 0;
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
            totals.entry_keyword_starts[++e] = static_cast<std::uint32_t>(k);
        }
        for (diagnostic& d : part.diagnostics)
            d.line += lines_before[n];
    });
    for (line_checks& part : checked) {
        for (diagnostic& d : part.diagnostics)
            totals.diagnostics.push_back(std::move(d));
        totals.record_parts.push_back(std::move(part.entries));
        part = line_checks{};  // its memory back
    }
    number_answers(totals);
    return totals;
}

// Adds the diagnostics of lines `from` to `to` (by index) and of the dominated answers
// `from_answer` to `to_answer` to `out`, in line order: a line's own checks before its
// dominance.
struct diagnostic_slice {
    std::size_t from, to;
    std::size_t from_answer, to_answer;
};

void append_diagnostics(std::string& out, const std::string& name, const file_totals& state,
                        const std::vector<dominated_answer>& dominated, diagnostic_slice slice) {
    const auto start_diagnostic = [&](std::size_t line, bool is_note) {
        out += name;
        out += ':';
        append_number(out, line);
        out += is_note ? ": note: " : ": warning: ";
    };
    const auto append_line_diagnostic = [&](const diagnostic& d) {
        start_diagnostic(d.line, d.is_note);
        out += d.text;
        out += '\n';
    };
    std::size_t next = slice.from;
    for (std::size_t i = slice.from_answer; i < slice.to_answer; ++i) {
        const std::size_t line = state.answer_first_lines[dominated[i].answer];
        for (; next < slice.to && state.diagnostics[next].line <= line; ++next)
            append_line_diagnostic(state.diagnostics[next]);
        start_diagnostic(line, false);
        append_dominance_text(out, state, dominated[i]);
        out += '\n';
    }
    for (; next < slice.to; ++next)
        append_line_diagnostic(state.diagnostics[next]);
}

// Writes every diagnostic to standard output in line order. A file with many is written in
// slices of dominated answers, a round of slices at a time made into texts side by side.
void write_diagnostics(const std::string& name, const file_totals& state,
                       const std::vector<dominated_answer>& dominated) {
    constexpr std::size_t SLICE = 2048;
    const std::size_t slices = std::max<std::size_t>(1, (dominated.size() + SLICE - 1) / SLICE);
    // Where slice n's line diagnostics end: after the line of its last dominated answer.
    const auto diagnostics_end = [&](std::size_t n) {
        if (n + 1 >= slices) return state.diagnostics.size();
        const std::size_t line = state.answer_first_lines[dominated[(n + 1) * SLICE - 1].answer];
        return static_cast<std::size_t>(
            std::upper_bound(state.diagnostics.begin(), state.diagnostics.end(), line,
                             [](std::size_t l, const diagnostic& d) { return l < d.line; }) -
            state.diagnostics.begin());
    };
    const std::size_t shares = threads_for(slices);
    std::vector<std::string> texts(shares);
    for (std::size_t round = 0; round < slices; round += shares) {
        const std::size_t count = std::min(shares, slices - round);
        run_side_by_side(count, [&](std::size_t share) {
            const std::size_t n = round + share;
            const diagnostic_slice slice{n == 0 ? 0 : diagnostics_end(n - 1), diagnostics_end(n),
                                         n * SLICE, std::min(dominated.size(), (n + 1) * SLICE)};
            texts[share].clear();
            append_diagnostics(texts[share], name, state, dominated, slice);
        });
        for (std::size_t share = 0; share < count; ++share)
            std::fwrite(texts[share].data(), 1, texts[share].size(), stdout);
    }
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
    // Dominated answers come in answer order, which is the order of their first lines.
    const std::vector<dominated_answer> dominated =
        find_dominated_answers(keywords_by_answer(state));
    std::stable_sort(state.diagnostics.begin(), state.diagnostics.end(),
                     [](const diagnostic& a, const diagnostic& b) { return a.line < b.line; });

    write_diagnostics(name, state, dominated);
    std::size_t warnings = dominated.size();
    for (const diagnostic& d : state.diagnostics)
        warnings += d.is_note ? 0 : 1;
    const std::size_t spread = static_cast<std::size_t>(
        std::count_if(state.answer_line_count.begin(), state.answer_line_count.end(),
                      [](std::uint32_t lines) { return lines > 1; }));
    std::printf("%s: %s, %s, %s on several lines, %s, %s; %s\n", name.c_str(),
                plural(state.entries, "entry", "entries").c_str(),
                plural(state.answer_texts.size(), "distinct answer", "distinct answers").c_str(),
                plural(spread, "answer", "answers").c_str(),
                plural(state.keyword_count, "keyword", "keywords").c_str(),
                plural(state.distinct_keywords, "distinct keyword", "distinct keywords").c_str(),
                plural(warnings, "warning", "warnings").c_str());
    return warnings == 0 ? 0 : 1;
}
