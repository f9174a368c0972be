// Answering a typed line: candidates, hits, the random tie-break, the debug listing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One answer that has collected hits while the current line is answered. Its text lies in
// the candidates' text arena (candidate_text gives it).
struct candidate {
    std::uint64_t text_start = 0;
    std::uint32_t text_hash = 0;  // for the index, so that merging hashes nothing again
    std::uint32_t hits = 0;
    // Where the answer was first reported: the position of the word in the line in the top
    // 16 bits (a typed line holds at most 128 words), where the entry's line starts in the
    // file in the 48 below (first_report_of). Answering word by word reports candidates
    // in this order.
    std::uint64_t first_report = 0;
};

inline std::uint64_t first_report_of(std::size_t word_position, std::uint64_t line_start) {
    const std::uint64_t position = word_position < 0xFFFF ? word_position : 0xFFFF;
    return position << 48 | (line_start & ((std::uint64_t{1} << 48) - 1));
}

// The candidates of the line being answered, in the order each answer was first reported;
// numbered from 1 in the debug listing. Empty between lines.
extern std::vector<candidate> candidates;

// The text of one of `candidates`.
std::string_view candidate_text(const candidate& c);

// The answer chosen by choose_reply; empty when there is none.
extern std::string reply;

// Whether the candidate listing is written before each answer (toggled by /debug).
extern bool debug_mode;

// The entry for one typed line, normally ending with "\n"; answer_line may shorten it.
void handle_line(std::string& line);

// Answers a line that is not a command; true when a reply was written.
bool answer_line(std::string& line);

// Records one keyword match for `answer`: the sink that lookup_word is given.
void add_candidate(std::string_view answer);

// The largest hit count among the candidates; 0 when there are none.
std::uint32_t max_hits();

// Writes the debug listing when debug_mode is on and sets `reply` from the candidates.
void choose_reply();

// Fills `candidates` for a line without its line end by looking up every word occurrence
// with lookup_word, one scan of the datafile each: the reference for collect_candidates.
void collect_candidates_word_by_word(std::string_view line);

// Fills `candidates` for a line without its line end in one scan of the datafile. Gives
// exactly what collect_candidates_word_by_word gives: same texts, hits and order. A large
// datafile is scanned in parts side by side (datafile_parts.h).
void collect_candidates(std::string_view line);

// How the parts of a datafile are scanned: side by side, each on a thread of its own, or
// one after another on the calling thread (for the fuzzer, which runs thousands of lines
// a second and gains nothing from threads).
enum class part_scanning { side_by_side, one_after_another };

// collect_candidates with the datafile in `parts` parts (1 to MAX_DATAFILE_PARTS), whatever
// its size: the tests split small files this way.
void collect_candidates_in_parts(std::string_view line, std::size_t parts,
                                 part_scanning how = part_scanning::side_by_side);

// How answer_line fills `candidates`: collect_candidates. The equivalence test and the
// whole-process benchmark put collect_candidates_word_by_word in its place.
using candidate_collector = void (*)(std::string_view line);
extern candidate_collector collect_line_candidates;

// Releases the candidate list (shutdown calls it; normally it is already empty).
void release_candidates();
