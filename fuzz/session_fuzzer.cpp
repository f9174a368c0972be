// A whole session of typed lines, commands and teaching dialogues included, handled by the
// engine against a datafile in a temporary directory, through an in-process edition I/O.
// Besides what the sanitizers catch: a datafile is only ever appended to.
//
// Input: the starting datafile bytes (up to a backslash followed by any other byte; "\\"
// stands for one backslash), then the typed text, cut into lines as the portable program
// reads them. /file names are kept inside the temporary directory.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "answering.h"
#include "datafile.h"
#include "edition_io.h"
#include "recording_edition.h"
#include "start_and_end.h"
#include "temporary_directory.h"
#include "words.h"

namespace {

// The most the portable program takes in one read, the line end included.
constexpr std::size_t READ_LIMIT = LINE_BUFFER_SIZE - 3;

// A /file name may not leave the directory: every "/" after the command word becomes "_"
// (no word splits or joins, since neither is a delimiter).
void keep_file_names_local(std::string& line) {
    if (nth_word(line, 0) != "/file") return;
    const std::size_t name_start = line.find("/file") + 5;
    for (std::size_t i = name_start; i < line.size(); ++i)
        if (line[i] == '/') line[i] = '_';
}

void queue_typed_lines(std::string_view text) {
    while (!text.empty()) {
        std::size_t length = text.find('\n');
        length = length == std::string_view::npos ? text.size() : length + 1;
        if (length > READ_LIMIT) length = READ_LIMIT;
        std::string line(text.substr(0, length));
        keep_file_names_local(line);
        typed_lines.push_back(std::move(line));
        text.remove_prefix(length);
    }
}

void empty_directory(const std::filesystem::path& directory) {
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        std::filesystem::remove_all(entry.path());
}

// The session runs inside the directory, so that relative /file names stay there; the
// fuzzer's own working directory (corpus, artifacts) is given back afterwards.
void run_session(std::string_view datafile, std::string_view typed) {
    write_file("quazzle.dat", std::string(datafile));
    session conversation = use_datafile("quazzle.dat");
    queue_typed_lines(typed);
    std::srand(1);  // the programs never seed; every input starts from the same sequence
    try {
        std::string line;
        while (ui_read_line(line))
            handle_line(conversation, line);
    } catch (const program_ended&) {
        // /quit, or the input ended inside a teaching dialogue
    }
    close_session(conversation);  // shutdown has closed it already after /quit
    if (read_file("quazzle.dat").compare(0, datafile.size(), datafile) != 0) {
        std::fputs("the starting datafile was changed, not appended to\n", stderr);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const temporary_directory directory;
    FuzzedDataProvider input(data, size);
    const std::string datafile = input.ConsumeRandomLengthString();
    const std::string typed = input.ConsumeRemainingBytesAsString();

    const std::filesystem::path fuzzer_directory = std::filesystem::current_path();
    empty_directory(directory.path);
    std::filesystem::current_path(directory.path);
    run_session(datafile, typed);
    std::filesystem::current_path(fuzzer_directory);
    return 0;
}
