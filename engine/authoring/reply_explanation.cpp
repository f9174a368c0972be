/*
 * Prints, for each piece of standard input, the words cut from it, the answers with the keywords
 * and lines that gave their hits, and the reply. Answers and hit counts come from
 * answer_as_conversation; the lines behind them come from a separate pass over the datafile's
 * text, and the two are joined by answer text. Lines without words and commands stop in
 * explain_line, before either lookup is made.
 */
#include "reply_explanation.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "conversation_answer.h"
#include "datafile_entries.h"
#include "datafile_text.h"
#include "edition_io.h"
#include "line_words.h"
#include "words.h"

namespace {

// One keyword of the datafile that equals a typed word: the hits it gives are how often
// the word was typed.
struct hit_source {
    std::size_t line;
    std::string_view keyword;
    std::uint32_t hits;
};

// The hit sources of every answer that a line's words match, by answer text.
using hit_sources = std::unordered_map<std::string_view, std::vector<hit_source>>;

// Looks up the keywords of the entries among the typed words, so one pass over the datafile is
// enough. Entries with the same answer text share one list, filled in file order, which
// write_sources relies on to group by line. Keys and keywords are views, so the map must not
// outlive the datafile's text.
hit_sources find_hit_sources(std::string_view datafile, const line_words& words) {
    hit_sources found;
    for_each_datafile_line(datafile, [&](const datafile_line& line) {
        datafile_entry entry;
        if (!split_entry(line.text, entry)) return;
        for_each_word(entry.keyword_part, [&](std::string_view keyword) {
            if (const line_word* word = words.find(keyword)) {
                // A word typed twice gives one source with 2 hits; a keyword found in two entries
                // with the same answer gives two sources.
                found[entry.answer].push_back({line.number, keyword, word->count});
            }
        });
    });
    return found;
}

// Reads one line as quazzle-portable does: at most PORTABLE_READ_LIMIT bytes, the line end
// included, so that a longer line comes in the same pieces.
bool read_typed_line(std::string& line) {
    line.clear();
    int c;
    while (line.size() < PORTABLE_READ_LIMIT && (c = std::getchar()) != EOF) {
        line += static_cast<char>(c);
        if (c == '\n') break;
    }
    // Empty only when input ends before any byte is read: a blank line still holds its '\n', and a
    // last line without one is still returned.
    return !line.empty();
}

std::string hits_text(std::uint32_t hits) {
    return std::to_string(hits) + (hits == 1 ? " hit" : " hits");
}

void write_sources(const std::vector<hit_source>& sources) {
    std::string text = "        ";
    std::size_t line = 0;
    for (const hit_source& source : sources) {
        if (source.line != line) {
            if (line != 0) text += ", ";
            text += "line " + std::to_string(source.line) + ":";
            line = source.line;
        }
        text += " " + quoted(source.keyword);
        if (source.hits != 1) text += " x" + std::to_string(source.hits);
    }
    std::printf("%s\n", text.c_str());
}

void explain_answer(const datafile_text& datafile, std::string line) {
    if (line.ends_with('\n')) line.pop_back();
    const auto words_made = std::make_unique<line_words>();  // too large for a small stack
    words_of_line(line, *words_made);
    const line_words& words = *words_made;
    std::string typed = "words:";
    for_each_word(line, [&](std::string_view word) { typed += " " + quoted(word); });
    std::printf("%s\n", typed.c_str());

    const conversation_answer answer = answer_as_conversation(datafile.stream, line);
    const hit_sources sources = find_hit_sources(datafile.bytes, words);
    std::vector<const answered_candidate*> by_hits;
    for (const answered_candidate& c : answer.candidates)
        by_hits.push_back(&c);
    // The tie message below speaks of the first answers above, so those with the most hits must be
    // printed first. Equal ones keep their order in answer.candidates, which the pointers refer to
    // and which must therefore stay unchanged.
    std::stable_sort(by_hits.begin(), by_hits.end(),
                     [](const auto* a, const auto* b) { return a->hits > b->hits; });
    for (const answered_candidate* c : by_hits) {
        std::printf("%-8s%s\n", hits_text(c->hits).c_str(), quoted(c->text).c_str());
        if (const auto found = sources.find(c->text); found != sources.end()) {
            write_sources(found->second);
        }
    }
    if (answer.candidates.empty()) {
        std::printf("no answer has a keyword of the line\n");
    } else if (answer.ties == 1) {
        std::printf("no tie: 1 answer has the most hits (%u)\n", answer.most_hits);
    } else {
        std::printf(
            "tie: the first %zu answers above have the most hits (%u); one is drawn at random\n",
            answer.ties, answer.most_hits);
    }
    if (answer.reply.empty()) {
        std::printf(
            "reply: none, so the fallback text: \"Could you repeat this in other "
            "words... I don't understand it!\"\n");
    } else {
        std::printf("reply: %s\n", quoted(answer.reply).c_str());
    }
}

void explain_line(const datafile_text& datafile, const std::string& line) {
    // The line as read, NUL bytes and all, as the conversation echoes it.
    std::fputc('>', stdout);
    std::fwrite(line.data(), 1, line.size(), stdout);
    if (!line.ends_with('\n')) std::fputc('\n', stdout);
    const std::optional<std::string> first_word = nth_word(line, 0);
    if (!first_word) {
        std::printf("no words: nothing is looked up and nothing is written\n");
    } else if ((*first_word)[0] == '/') {
        // Tested only after the check for a missing word, since an empty optional must not be
        // read.
        std::printf("a command: not answered (--explain runs no commands)\n");
    } else {
        explain_answer(datafile, line);
    }
}

}  // namespace

int explain_replies(const char* program, const std::string& name) {
    datafile_text datafile;
    // Fails before any input is consumed; the text read here then serves all the typed lines.
    if (!read_datafile_text(program, name, datafile)) return 1;
    std::string line;
    bool first = true;
    while (read_typed_line(line)) {
        if (!first) std::printf("\n");
        first = false;
        explain_line(datafile, line);
    }
    return 0;
}
