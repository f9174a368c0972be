/*
 * Collects the candidates for one typed line, copies them in report order while tracking the
 * highest hit count and how many share it, then has the reply chosen from the same collection.
 */
#include "conversation_answer.h"

#include <new>

#include "candidate_collection.h"
#include "line_candidates.h"
#include "reply.h"
#include "session.h"
#include "start_and_end.h"

namespace {

void list_candidates(const line_candidates& candidates, conversation_answer& answer) {
    for_each_candidate_in_report_order(candidates, [&](std::size_t, const candidate& c) {
        // The text is copied, since the candidates are a local of the caller and are gone once the
        // answer is returned.
        answer.candidates.push_back({std::string(candidate_text(candidates, c)), c.hits});
        if (c.hits > answer.most_hits) {
            answer.most_hits = c.hits;
            // A new maximum drops the earlier ties, and the test below then counts this candidate
            // as the first: hits 2, 3, 3 leave most_hits 3 and ties 2.
            answer.ties = 0;
        }
        if (c.hits == answer.most_hits) ++answer.ties;
    });
}

}  // namespace

conversation_answer answer_as_conversation(std::FILE* stream, std::string_view line) {
    // No session holds the stream, which stays the caller's; out of memory, the program
    // ends with the conversation's messages all the same.
    session none;
    line_candidates candidates;
    try {
        candidates = collect_candidates(stream, line);
    } catch (const candidate_list_not_made&) {
        out_of_memory(none, ">> Oops, incredible low memory ! \n", false);
    } catch (const std::bad_alloc&) {
        out_of_memory(none, ">> Oops, no memory... \n", true);
    }
    conversation_answer answer;
    try {
        list_candidates(candidates, answer);
        answer.reply = choose_reply(candidates, false);
    } catch (const std::bad_alloc&) {
        out_of_memory(none, ">> What's that? No memory left.\n", true);
    }
    return answer;
}
