// Answering a line against fuzzer-made datafile bytes: the one-pass collection of candidates
// must give what looking up word by word gives, and both must give what a plain model of the
// datafile format, worked out on the bytes in memory, gives: same texts, hits and order.
//
// Input: the datafile bytes (up to a backslash followed by any other byte; "\\" stands for
// one backslash), then the typed line.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "answering.h"
#include "datafile.h"
#include "datafile_mapping.h"
#include "datafile_parts.h"
#include "keyword_starts.h"
#include "line_candidates.h"
#include "recording_edition.h"
#include "temporary_directory.h"
#include "word_by_word.h"

namespace {

struct counted_answer {
    std::string text;
    std::uint32_t hits;
    bool operator==(const counted_answer&) const = default;
};

// The words of a text, split at the delimiters, as a reader of the format would do it.
std::vector<std::string_view> split_words(std::string_view text) {
    constexpr std::string_view delimiters = " \n,-!?;:'`";
    std::vector<std::string_view> words;
    std::size_t start = text.find_first_not_of(delimiters);
    while (start != std::string_view::npos) {
        const std::size_t end = text.find_first_of(delimiters, start);
        words.push_back(text.substr(start, end - start));
        start = end == std::string_view::npos ? end : text.find_first_not_of(delimiters, end);
    }
    return words;
}

bool same_ignoring_ascii_case(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

struct model_entry {
    std::string_view answer;
    std::vector<std::string_view> keywords;
};

// Every physical line is one entry when it holds a "|"; only "\n" ends a line, and a last line
// without one counts. The answer and the keyword part are cut to their counted bytes.
std::vector<model_entry> model_entries(std::string_view datafile) {
    std::vector<model_entry> entries;
    while (!datafile.empty()) {
        const std::size_t end = datafile.find('\n');
        const std::string_view line = datafile.substr(0, end);
        datafile.remove_prefix(end == std::string_view::npos ? datafile.size() : end + 1);
        const std::size_t bar = line.find('|');
        if (bar == std::string_view::npos) continue;
        entries.push_back(
            {cut_answer(line.substr(0, bar)), split_words(cut_keyword_part(line.substr(bar + 1)))});
    }
    return entries;
}

// For each word occurrence of the line, each entry in file order, each equal keyword: one hit
// for the entry's answer; answers listed in the order they were first hit.
std::vector<counted_answer> model_candidates(std::string_view datafile, std::string_view line) {
    const std::vector<model_entry> entries = model_entries(datafile);
    std::vector<counted_answer> result;
    for (std::string_view word : split_words(line)) {
        for (const model_entry& entry : entries) {
            for (std::string_view keyword : entry.keywords) {
                if (!same_ignoring_ascii_case(keyword, word)) continue;
                bool known = false;
                for (counted_answer& answer : result) {
                    if (answer.text == entry.answer) {
                        ++answer.hits;
                        known = true;
                        break;
                    }
                }
                if (!known) result.push_back({std::string(entry.answer), 1});
            }
        }
    }
    return result;
}

std::vector<counted_answer> listed(const line_candidates& candidates) {
    std::vector<counted_answer> result;
    for_each_candidate_in_report_order(candidates, [&](std::size_t, const candidate& c) {
        result.push_back({std::string(candidate_text(candidates, c)), c.hits});
    });
    return result;
}

void report(const char* what, const std::vector<counted_answer>& got) {
    std::fprintf(stderr, "%s:\n", what);
    for (const counted_answer& answer : got)
        std::fprintf(stderr, "  '%s' (%u)\n", answer.text.c_str(), answer.hits);
}

}  // namespace

// Once: which scans this processor lacks and so are not fuzzed here, named in the log.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    for (const instruction_set set : EVERY_INSTRUCTION_SET) {
        if (!instruction_set_available(set) && std::string(instruction_set_name(set)) != "?") {
            std::fprintf(stderr,
                         "answering_fuzzer: the %s scan is not on this processor: skipped\n",
                         instruction_set_name(set));
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const temporary_directory directory;
    static const std::string path = directory.file("quazzle.dat");

    FuzzedDataProvider input(data, size);
    const std::string datafile = input.ConsumeRandomLengthString();
    const std::string line = input.ConsumeRemainingBytesAsString();
    write_file(path, datafile);
    const session conversation = use_datafile(path);
    std::FILE* const stream = conversation.datafile.stream.get();

    const std::vector<counted_answer> word_by_word =
        listed(collect_candidates_word_by_word(stream, line));
    const std::vector<counted_answer> model = model_candidates(datafile, line);
    if (word_by_word != model) {
        report("word by word", word_by_word);
        report("model", model);
        std::abort();
    }
    // The one pass with every scan this processor runs, the file read and mapped, whole and
    // in parts, as a large one is scanned; the count varies with it. The parts are scanned
    // in turn: starting threads for every input would cut the fuzzer's pace a hundredfold,
    // and the tests run the threads under ThreadSanitizer.
    const instruction_set widest = instruction_set_in_use();
    for (const instruction_set set : EVERY_INSTRUCTION_SET) {
        if (!use_instruction_set(set)) continue;
        for (const datafile_reading reading : {datafile_reading::pread, datafile_reading::mapped}) {
            use_datafile_reading(reading);
            const std::vector<counted_answer> one_pass = listed(collect_candidates(stream, line));
            const std::vector<counted_answer> in_parts = listed(collect_candidates_in_parts(
                stream, line, 2 + datafile.size() % (MAX_DATAFILE_PARTS - 1),
                part_scanning::one_after_another));
            if (one_pass != model || in_parts != model) {
                std::fprintf(stderr, "the %s scan, %s\n", instruction_set_name(set),
                             reading == datafile_reading::mapped ? "mapped" : "read");
                report("one pass", one_pass);
                report("one pass in parts", in_parts);
                report("model", model);
                std::abort();
            }
        }
    }
    use_datafile_reading(datafile_reading::by_size);
    use_instruction_set(widest);
    return 0;
}
