// A typed line answered by the engine itself, as the conversation answers it, for the
// tools that show what it does: the same candidates, hits and report order as the debug
// listing, and the same reply, drawn for a tie from the same random sequence.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

struct answered_candidate {
    std::string text;
    std::uint32_t hits;
};

struct conversation_answer {
    std::vector<answered_candidate> candidates;  // in the debug listing's order
    std::uint32_t most_hits = 0;
    std::size_t ties = 0;  // how many candidates have the most hits
    std::string reply;     // empty: the fallback text would be written
};

// Answers `line` (without its line end) from the datafile open behind `stream`, which it
// only reads.
conversation_answer answer_as_conversation(std::FILE* stream, std::string_view line);
