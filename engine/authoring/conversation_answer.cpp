#include "conversation_answer.h"

#include <new>

#include "candidate_collection.h"
#include "candidates.h"
#include "datafile.h"
#include "reply.h"
#include "start_and_end.h"

conversation_answer answer_as_conversation(std::FILE* stream, std::string_view line) {
    // The engine answers from its datafile stream; with no name, it is not looked up again.
    datafile_stream = stream;
    datafile_name.clear();
    conversation_answer answer;
    collect_candidates(line);
    try {
        for_each_candidate_in_report_order([&](std::size_t, const candidate& c) {
            answer.candidates.push_back({std::string(candidate_text(c)), c.hits});
            if (c.hits > answer.most_hits) {
                answer.most_hits = c.hits;
                answer.ties = 0;
            }
            if (c.hits == answer.most_hits) ++answer.ties;
        });
    } catch (const std::bad_alloc&) {
        out_of_memory(">> What's that? No memory left.\n", true);
    }
    choose_reply();
    answer.reply = reply;
    release_candidates();
    datafile_stream = nullptr;
    return answer;
}
