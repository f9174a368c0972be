/*
 * Answers the typed part of each sample line through answer_as_conversation and compares the
 * candidates with the answers the line expects. verify_samples filters out blank lines, comments
 * and malformed lines, parse_sample cuts up what is left, and judge both words the verdict and
 * counts it. Those counts make up the closing summary and decide the exit status, so judge must
 * run exactly once for each sample.
 */
#include "sample_verification.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "conversation_answer.h"
#include "datafile_text.h"
#include "words.h"

namespace {

struct sample {
    // Both fields are views into the samples file's text, which must outlive the sample.
    std::string_view typed;
    std::vector<std::string_view> expected;
};

struct verdicts {
    std::size_t wins = 0;
    std::size_t ties = 0;
    std::size_t losses = 0;
    std::size_t not_samples = 0;
};

// Needs a "|" in `text`, which the caller checks first. "hi|hello|hey" gives typed "hi" and
// expected "hello" and "hey"; "hi|" gives one empty expected answer. So `expected` holds at least
// one element, and judge can take its front.
sample parse_sample(std::string_view text) {
    sample s;
    const std::size_t bar = text.find('|');
    s.typed = text.substr(0, bar);
    std::string_view rest = text.substr(bar + 1);
    for (;;) {
        const std::size_t next = rest.find('|');
        s.expected.push_back(rest.substr(0, next));
        if (next == std::string_view::npos) break;
        rest.remove_prefix(next + 1);
    }
    return s;
}

bool is_expected(const sample& s, std::string_view answer) {
    return std::find(s.expected.begin(), s.expected.end(), answer) != s.expected.end();
}

std::string hits_text(std::uint32_t hits) {
    return std::to_string(hits) + (hits == 1 ? " hit" : " hits");
}

// The judgement of one sample, and the text that says it.
std::string judge(const sample& s, const conversation_answer& answer, verdicts& counts) {
    // One pass gathers what the three verdicts need: how many expected answers share the most
    // hits, the best expected answer and the best other one. Both comparisons with the best so far
    // are strict, so the first of equals is kept.
    std::size_t expected_ties = 0;
    std::uint32_t expected_hits = 0;
    const answered_candidate* best_expected = nullptr;
    const answered_candidate* best_other = nullptr;
    for (const answered_candidate& c : answer.candidates) {
        const bool expected = is_expected(s, c.text);
        if (c.hits == answer.most_hits && expected) ++expected_ties;
        if (expected && c.hits > expected_hits) {
            expected_hits = c.hits;
            best_expected = &c;
        }
        if (!expected && (!best_other || c.hits > best_other->hits)) best_other = &c;
    }
    const std::string typed = quoted(s.typed);
    // A win needs all the top answers to be expected, since the reply is drawn among them. The
    // test against 0 keeps a line with no candidates from winning with both counts at 0.
    if (expected_ties > 0 && expected_ties == answer.ties) {
        ++counts.wins;
        if (answer.ties > 1) {
            return "wins: " + typed + " gets an expected answer in every draw, all " +
                   std::to_string(answer.ties) + " tied at " + hits_text(answer.most_hits) +
                   " being expected";
        }
        // Here a single answer has the most hits and it is expected, so best_expected is set and
        // is that answer.
        std::string text = "wins: " + typed + " gets " + quoted(best_expected->text) + " (" +
                           hits_text(answer.most_hits);
        if (best_other) text += ", next best " + hits_text(best_other->hits);
        return text + ")";
    }
    // With hits of 3 for an expected answer, 3 for another and 1 for a third, this says 1 of 2
    // draws. As some top answer is not expected, best_other is set and has the most hits too.
    if (expected_ties > 0) {
        ++counts.ties;
        return "only ties: " + typed + " gets an expected answer in " +
               std::to_string(expected_ties) + " of " + std::to_string(answer.ties) +
               " draws, tied at " + hits_text(answer.most_hits) + " with " +
               quoted(best_other->text);
    }
    ++counts.losses;
    // The best expected answer may have hits, just too few; when none was matched, the first one
    // listed is named instead.
    const std::string expected =
        best_expected ? quoted(best_expected->text) + " (" + hits_text(expected_hits) + ")"
                      : quoted(s.expected.front()) + " (no hit)";
    if (answer.candidates.empty()) {
        return "loses: " + typed + " matches nothing, so the fallback text, not " + expected;
    }
    // The list is not empty here, so some candidate has the most hits and the search finds one. In
    // a tie it names the first in list order.
    const answered_candidate& winner =
        *std::find_if(answer.candidates.begin(), answer.candidates.end(),
                      [&](const answered_candidate& c) { return c.hits == answer.most_hits; });
    return "loses: " + typed + " gets " + quoted(winner.text) + " (" + hits_text(answer.most_hits) +
           (answer.ties > 1 ? ", in a tie" : "") + "), not " + expected;
}

}  // namespace

int verify_samples(const char* program, const std::string& samples_name,
                   const std::string& datafile_name) {
    datafile_text samples;
    if (!read_datafile_text(program, samples_name, samples)) return 1;
    datafile_text datafile;
    if (!read_datafile_text(program, datafile_name, datafile)) return 1;
    verdicts counts;
    std::size_t total = 0;
    for_each_datafile_line(samples.bytes, [&](const datafile_line& line) {
        std::string_view text = line.text;
        // A '\r' left from a CRLF line end would become part of the last expected answer and keep
        // it from comparing equal.
        if (text.ends_with('\r')) text.remove_suffix(1);
        const std::size_t start = text.find_first_not_of(" \t");
        // Leading blanks are skipped only for this test; the typed part keeps them.
        if (start == std::string_view::npos || text[start] == '#') return;
        const std::string where = samples_name + ":" + std::to_string(line.number) + ": ";
        // Only the part before the first "|" counts, so words in the expected answers cannot make
        // up for an empty typed part.
        const std::optional<std::string> first_word = nth_word(text.substr(0, text.find('|')), 0);
        std::string problem;
        if (text.find('|') == std::string_view::npos) {
            problem = "no \"|\" between the typed line and the expected answer";
        } else if (!first_word) {
            problem = "the typed line has no words: it is not answered";
        } else if ((*first_word)[0] == '/') {
            problem = "the typed line is a command: it is not answered";
        }
        if (!problem.empty()) {
            ++counts.not_samples;
            std::printf("%swarning: %s\n", where.c_str(), problem.c_str());
            return;
        }
        ++total;
        const sample s = parse_sample(text);
        const conversation_answer answer = answer_as_conversation(datafile.stream, s.typed);
        std::printf("%s%s\n", where.c_str(), judge(s, answer, counts).c_str());
    });
    std::printf("%s: %zu %s: %zu won, %zu only tied, %zu lost", samples_name.c_str(), total,
                total == 1 ? "sample" : "samples", counts.wins, counts.ties, counts.losses);
    if (counts.not_samples > 0)
        std::printf("; %zu %s no samples", counts.not_samples,
                    counts.not_samples == 1 ? "line is" : "lines are");
    std::printf("\n");
    // Malformed lines fail the run even when all samples win. A file with only blank lines and
    // comments gives 0, as 0 wins equal 0 samples.
    return counts.wins == total && counts.not_samples == 0 ? 0 : 1;
}
