// --check on answers that another answer always matches at least as well: never chosen
// (more hits for every line), at best a tie (at least as many), counted over all the
// entries of an answer, keywords written twice and typed in any case; and, on random
// datafiles, that what it says holds for every line the conversation answers.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tool_run.h"

namespace {

struct dominance_case {
    std::string name;
    std::string datafile;
    std::vector<std::string> diagnostics;  // after "d.dat:"
};

std::ostream& operator<<(std::ostream& out, const dominance_case& c) {
    return out << c.name;
}

// Keywords k00, k01... from `first` to `last`, each `times` times.
std::string keywords(int first, int last, int times = 1) {
    std::string text;
    for (int t = 0; t < times; ++t) {
        for (int k = first; k <= last; ++k) {
            if (!text.empty()) text += ' ';
            text += "k" + std::to_string(100 + k).substr(1);
        }
    }
    return text;
}

std::string never(const std::string& answer, const std::string& by, int line) {
    return "warning: answer \"" + answer + "\" is never chosen: \"" + by + "\" (line " +
           std::to_string(line) + ") has each of its keywords more often";
}

std::string tie(const std::string& answer, const std::string& by, int line) {
    return "warning: answer \"" + answer + "\" can at best tie: \"" + by + "\" (line " +
           std::to_string(line) + ") has each of its keywords at least as often";
}

std::vector<dominance_case> dominance_cases() {
    return {
        {"NeverChosen",
         "Big|hi hi hello hello\nSmall|hello hi\n",
         {"2: " + never("Small", "Big", 1)}},
        {"AtBestTie", "Big|hi hello greet\nSmall|hi hello\n", {"2: " + tie("Small", "Big", 1)}},
        {"MoreOfOneKeywordIsStillATie", "A|x y\nB|x x y\n", {"1: " + tie("A", "B", 2)}},
        {"SameKeywordsTieEachOther",
         "One|foo bar\nTwo|bar foo\n",
         {"1: " + tie("One", "Two", 2), "2: " + tie("Two", "One", 1)}},
        {"KeywordsAreComparedWithoutCase", "A|Hello\nB|hello HI\n", {"1: " + tie("A", "B", 2)}},
        {"KeywordWrittenTwice",
         "Heavy|old old age\nLight|old\n",
         {"2: " + never("Light", "Heavy", 1)}},
        // An answer on two lines adds up their hits: meant, it outweighs the other answer,
        // and is itself dominated by nothing.
        {"AnswerOnTwoLinesMeant",
         "Hi|hi\nHi|hi hey\nHello|hi\n",
         {"2: note: answer \"Hi\" also on line 1: the hits of its lines add up",
          "3: " + never("Hello", "Hi", 1)}},
        {"EachHasAKeywordOfItsOwn", "A|x y\nB|y z\nC|z x\n", {}},
        {"NoKeywordsIsNoDominance",
         "Empty|\nX|x\n",
         {"1: warning: no keywords after \"|\": the entry never matches"}},
        // Answers of more than sixteen distinct keywords are compared another way.
        {"ManyKeywords",
         "B|" + keywords(0, 19) + "\nA|k03 k07\nC|" + keywords(0, 17) + "\nD|" +
             keywords(0, 19, 2) + "\n",
         {"1: " + never("B", "D", 4), "2: " + never("A", "D", 4), "3: " + never("C", "D", 4)}},
        // The first answer that dominates is named, whichever way it was compared.
        {"FirstDominatorNamed",
         "C|" + keywords(0, 19, 2) + "\nB|k03 k03\nA|k03\n",
         {"2: " + tie("B", "C", 1), "3: " + never("A", "C", 1)}},
        {"ManyKeywordsTie",
         "B|" + keywords(0, 19) + "\nA|k03 k07\nC|" + keywords(0, 17) + "\n",
         {"2: " + tie("A", "B", 1), "3: " + tie("C", "B", 1)}},
    };
}

class AnswerDominance : public testing::TestWithParam<dominance_case> {};

TEST_P(AnswerDominance, NamesTheAnswerThatAlwaysHasAsManyHits) {
    const dominance_case& c = GetParam();
    const program_result result =
        run_tool({QUAZZLE_PORTABLE, {"--check", "d.dat"}, {{"d.dat", c.datafile}}});
    std::vector<std::string> lines = lines_of(result.output);
    ASSERT_FALSE(lines.empty());
    lines.pop_back();  // the summary
    std::vector<std::string> expected;
    for (const std::string& d : c.diagnostics)
        expected.push_back("d.dat:" + d);
    EXPECT_EQ(lines, expected);
}

INSTANTIATE_TEST_SUITE_P(Answers, AnswerDominance, testing::ValuesIn(dominance_cases()),
                         [](const auto& test) { return test.param.name; });

// The candidates' hits of each exchange of a conversation with /debug on.
std::vector<std::map<std::string, unsigned>> debug_listings(const std::string& output) {
    std::vector<std::map<std::string, unsigned>> listings;
    for (const std::string& line : lines_of(output)) {
        if (line.starts_with(">> Keyword(s) match(es) ")) listings.emplace_back();
        const std::size_t open = line.find(": '");
        if (!line.starts_with(">> ") || open == std::string::npos || listings.empty()) continue;
        const std::size_t close = line.rfind("' (");
        listings.back()[line.substr(open + 3, close - open - 3)] =
            static_cast<unsigned>(std::stoul(line.substr(close + 3)));
    }
    return listings;
}

// Each answer's keywords, counted over its entries, in a datafile of plain blank-separated
// lower-case keywords.
std::map<std::string, std::map<std::string, unsigned>> counted_keywords(
    const std::string& datafile) {
    std::map<std::string, std::map<std::string, unsigned>> answers;
    for (const std::string& line : lines_of(datafile)) {
        const std::size_t bar = line.find('|');
        auto& counts = answers[line.substr(0, bar)];
        std::istringstream words(line.substr(bar + 1));
        for (std::string word; words >> word;)
            ++counts[word];
    }
    return answers;
}

// The answers that some other answer covers, by comparing every pair: more often for each
// keyword (never chosen), or at least as often (at best a tie).
void dominated_by_every_pair(const std::string& datafile, std::set<std::string>& never_chosen,
                             std::set<std::string>& at_best_tie) {
    const auto answers = counted_keywords(datafile);
    for (const auto& [a, a_counts] : answers) {
        if (a_counts.empty()) continue;
        bool more = false;
        bool equal = false;
        for (const auto& [b, b_counts] : answers) {
            if (a == b) continue;
            bool covers = true;
            bool always_more = true;
            for (const auto& [word, count] : a_counts) {
                const auto found = b_counts.find(word);
                const unsigned held = found == b_counts.end() ? 0 : found->second;
                covers = covers && held >= count;
                always_more = always_more && held > count;
            }
            more = more || (covers && always_more);
            equal = equal || covers;
        }
        if (more) {
            never_chosen.insert(a);
        } else if (equal) {
            at_best_tie.insert(a);
        }
    }
}

// What --check says can never be chosen, or chosen at best in a tie, is what comparing
// every pair of answers gives, and holds for every line of up to two of each keyword, as
// the conversation answers it.
TEST(AnswerDominanceHolds, OnRandomDatafilesForEveryLine) {
    const std::vector<std::string> words = {"a", "b", "c", "d"};
    std::vector<std::string> lines;
    for (int code = 1; code < 81; ++code) {
        std::string line;
        for (int w = 0, rest = code; w < 4; ++w, rest /= 3) {
            for (int n = 0; n < rest % 3; ++n)
                line += words[w] + " ";
        }
        lines.push_back(line);
    }
    std::string input = "/debug\n";
    for (const std::string& line : lines)
        input += line + "\n";

    std::mt19937 random(7);
    std::size_t claims = 0;
    for (int file = 0; file < 40; ++file) {
        std::string datafile;
        for (int entry = 0; entry < 8; ++entry) {
            datafile += "A" + std::to_string(random() % 6) + "|";
            for (unsigned k = 0, count = 1 + random() % 3; k < count; ++k)
                datafile += (random() % 2 ? "" : " ") + words[random() % 4] + " ";
            datafile += "\n";
        }
        const program_result check =
            run_tool({QUAZZLE_PORTABLE, {"--check", "d.dat"}, {{"d.dat", datafile}}});
        std::set<std::string> never_chosen;
        std::set<std::string> at_best_tie;
        for (const std::string& line : lines_of(check.output)) {
            const std::size_t start = line.find("answer \"");
            if (start == std::string::npos) continue;
            const std::string answer = line.substr(start + 8, 2);
            if (line.find("is never chosen") != std::string::npos) never_chosen.insert(answer);
            if (line.find("can at best tie") != std::string::npos) at_best_tie.insert(answer);
        }
        claims += never_chosen.size() + at_best_tie.size();
        std::set<std::string> never_by_pairs;
        std::set<std::string> tie_by_pairs;
        dominated_by_every_pair(datafile, never_by_pairs, tie_by_pairs);
        EXPECT_EQ(never_chosen, never_by_pairs) << datafile;
        EXPECT_EQ(at_best_tie, tie_by_pairs) << datafile;
        const program_result talk =
            run_tool({QUAZZLE_PORTABLE, {}, {{"quazzle.dat", datafile}}, input});
        const auto listings = debug_listings(talk.output);
        ASSERT_EQ(listings.size(), lines.size());
        for (std::size_t l = 0; l < lines.size(); ++l) {
            unsigned most = 0;
            for (const auto& [answer, hits] : listings[l])
                most = std::max(most, hits);
            std::vector<std::string> best;
            for (const auto& [answer, hits] : listings[l]) {
                if (hits == most) best.push_back(answer);
            }
            for (const std::string& answer : best) {
                EXPECT_FALSE(never_chosen.contains(answer))
                    << answer << " chosen for '" << lines[l] << "' in\n"
                    << datafile;
                EXPECT_FALSE(best.size() == 1 && at_best_tie.contains(answer))
                    << answer << " wins '" << lines[l] << "' outright in\n"
                    << datafile;
            }
        }
    }
    EXPECT_GT(claims, 20u);  // the random files did make claims to test
}

}  // namespace
