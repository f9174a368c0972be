// A line answered from the datafile's mapping must be answered as reads answer it, however
// the file ends against the pages, and must survive the file being shortened under it by
// another program: the line is then answered from what the file holds afterwards.
#include "datafile_mapping.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "answering.h"
#include "candidate_collection.h"
#include "recording_edition.h"
#include "temporary_directory.h"
#include "word_by_word.h"

namespace {

// Every test here maps whatever the size; the reading is put back afterwards.
class MappedDatafile : public testing::Test {
protected:
    temporary_directory directory;
    std::string path = directory.file("quazzle.dat");
    void SetUp() override { use_datafile_reading(datafile_reading::mapped); }
    void TearDown() override { use_datafile_reading(datafile_reading::by_size); }
};

// `count` entries "Answer n|needle" of `width` bytes each, line end included.
std::string entries(std::size_t count, std::size_t width, std::size_t first = 0) {
    std::string text;
    for (std::size_t n = first; n < first + count; ++n) {
        std::string line = "Answer " + std::to_string(n) + "|needle ";
        line.resize(width - 1, 'k');
        text += line + "\n";
    }
    return text;
}

// The block scan reads past the end of what it scans: a file that ends at or just before
// a page's end has nothing of its own after it, and the page after the mapping may be no
// one's. The keywords at the very end must be found, and nothing read past the end must
// count.
TEST_F(MappedDatafile, AFileEndingAtOrNearAPageEndIsAnsweredAsReadsAnswerIt) {
    const auto page = static_cast<std::size_t>(datafile_page_size());
    for (const std::size_t pages : {1u, 2u, 5u}) {
        for (const std::size_t short_of_the_end : {0u, 1u, 2u, 15u, 63u, 64u, 65u, 191u, 193u}) {
            const std::size_t size = pages * page - short_of_the_end;
            // Long keyword runs up to the last bytes: "... needle needle\n", and a last
            // line without a line end in every second case.
            std::string text = entries(size / 100 - 1, 100);
            std::string last = "Last|";
            while (text.size() + last.size() + 8 <= size)
                last += "needle ";
            last.resize(size - text.size() - 1, 'x');
            text += last + (short_of_the_end % 2 ? "x" : "\n");
            ASSERT_EQ(text.size(), size);
            write_file(path, text);
            const session conversation = use_datafile(path);
            std::FILE* const stream = conversation.datafile.stream.get();
            const listed_answers expected =
                listed_candidates(collect_candidates_word_by_word(stream, "needle xxx"));
            EXPECT_EQ(listed_candidates(collect_candidates(stream, "needle xxx")), expected)
                << size << " bytes";
            EXPECT_EQ(listed_candidates(collect_candidates_in_parts(stream, "needle xxx", 3)),
                      expected)
                << size << " bytes in 3 parts";
        }
    }
}

// The mapping starts at a multiple of the large page size, so that a file the system's cache
// holds in large pages is mapped by them; the room taken to align it is given back, and the
// mapping as a whole at the end: mapped and unmapped many times over, with sizes that move
// where the room falls, the program's address space does not grow.
TEST_F(MappedDatafile, TheMappingStartsAtALargePageBoundaryAndLeavesNothingMappedBehind) {
    const auto page = datafile_page_size();
    const auto address_space = [page] {  // the program's, in bytes
        std::FILE* const statm = std::fopen("/proc/self/statm", "r");
        std::size_t pages = 0;
        EXPECT_EQ(std::fscanf(statm, "%zu", &pages), 1);
        std::fclose(statm);
        return pages * page;
    };
    const std::string text = entries(30000, 100);  // 3 MB: more than one large page
    write_file(path, text);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::size_t address_space_before = address_space();
    for (std::size_t round = 0; round < 600; ++round) {
        const auto size = static_cast<off_t>(text.size() - round * 1000);
        datafile_mapping mapping = map_datafile(fd, size, 1);
        ASSERT_NE(mapping.bytes, nullptr);
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(mapping.bytes) % DATAFILE_MAPPING_ALIGNMENT, 0u);
        ASSERT_EQ(std::string_view(mapping.bytes, static_cast<std::size_t>(size)),
                  std::string_view(text).substr(0, static_cast<std::size_t>(size)));
        const std::size_t file_pages = (static_cast<std::size_t>(size) + page - 1) / page * page;
        ASSERT_EQ(mapping.bytes[file_pages], '\n');
        ASSERT_EQ(mapping.bytes[file_pages + page - 1], '\n');
        unmap_datafile(mapping);
    }
    // Room left behind would be about a megabyte a round; a little more is the allocator's
    // or a sanitizer's own.
    EXPECT_LE(address_space(), address_space_before + (std::size_t{32} << 20));
    close(fd);
}

// Each line maps the file anew: an entry taught by /new answers the very next line, and
// once more after another program has appended to the file.
TEST_F(MappedDatafile, EntriesAppendedBetweenLinesAnswerTheNextLine) {
    write_file(path, entries(5000, 100));  // 500 KB: mapped by size as well
    session conversation = use_datafile(path);
    conversation.debug_mode = true;
    const auto answer = [&](std::string line) {
        recorded_output.clear();
        handle_line(conversation, line);
        return recorded_output;
    };
    typed_lines = {"Zebra\n", "Taught\n"};
    answer("/new\n");
    EXPECT_NE(answer("zebra\n").find("'Taught' (1)"), std::string::npos) << recorded_output;
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "Appended|zebra\n", 15), 15);
    close(fd);
    const std::string listing = answer("zebra\n");
    EXPECT_NE(listing.find("'Taught' (1)\n>> 2: 'Appended' (1)"), std::string::npos) << listing;
}

// Shortened between the size being taken and the scan, by a table of cuts: to nothing, in
// the middle of a page, at a page's end, and within the last page, just after the last
// entry's keyword (no page faults there, and the zeros the cut leaves in the page would
// run on the keyword). The line is answered from what the file now holds,
// whole and in parts side by side.
TEST_F(MappedDatafile, AFileShortenedBeforeTheScanIsAnsweredFromWhatItHoldsNow) {
    const auto page = static_cast<off_t>(datafile_page_size());
    const std::string whole = entries(60000, 100);  // 6 MB: in parts, threads where allowed
    const auto size = static_cast<off_t>(whole.size());
    for (const off_t cut : {off_t{0}, 3 * page + 100, 40 * page, size / 2 + 1, size - 81}) {
        write_file(path, whole);
        const session conversation = use_datafile(path);
        std::FILE* const stream = conversation.datafile.stream.get();
        ASSERT_EQ(truncate(path.c_str(), cut), 0);
        const listed_answers now =
            listed_candidates(collect_candidates_word_by_word(stream, "needle"));
        ASSERT_LE(now.size(), static_cast<std::size_t>(cut / 100) + 1) << "cut at " << cut;
        EXPECT_EQ(listed_candidates(collect_candidates_of_size(stream, "needle", size)), now)
            << "cut at " << cut;
    }
}

// A file shortened and grown again by another thread, over and over, while lines are
// answered from it: no line may end the program, and every answer is one of the file's
// entries, found once, never one read from bytes past a new end (a page that the rewrite was
// still filling may give one with zeros in it). Runs until some scans
// were caught by the cut (bounded in time).
TEST_F(MappedDatafile, AFileShortenedWhileScannedNeverEndsTheProgram) {
    constexpr std::size_t COUNT = 80000, WIDTH = 100;  // 8 MB: scanned in parts
    const std::string whole = entries(COUNT, WIDTH);
    write_file(path, whole);
    const session conversation = use_datafile(path);
    std::FILE* const stream = conversation.datafile.stream.get();
    std::jthread cutter([&](std::stop_token stop) {
        const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        for (std::size_t round = 0; fd >= 0 && !stop.stop_requested(); ++round) {
            const std::size_t keep = (round * 7919 % COUNT) * WIDTH;
            if (ftruncate(fd, static_cast<off_t>(keep)) != 0) break;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            if (pwrite(fd, whole.data() + keep, whole.size() - keep, static_cast<off_t>(keep)) !=
                static_cast<ssize_t>(whole.size() - keep)) {
                break;
            }
        }
        if (fd >= 0) close(fd);
    });
    const std::size_t faults_before = shortened_file_faults();
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::size_t lines = 0;
    while ((shortened_file_faults() - faults_before < 20 || lines < 50) &&
           std::chrono::steady_clock::now() < give_up) {
        const listed_answers answers = listed_candidates(collect_candidates(stream, "needle"));
        ++lines;
        ASSERT_LE(answers.size(), COUNT);
        for (const auto& [text, hits] : answers) {
            ASSERT_EQ(hits, 1u) << text;
            // A page read while the rewrite was still copying into it holds zeros where its
            // bytes were not there yet: torn by the writer, not by the scan.
            if (text.find('\0') != std::string::npos) continue;
            ASSERT_TRUE(text.starts_with("Answer ")) << text;
            const std::string number = text.substr(7);
            ASSERT_TRUE(!number.empty() && number.size() <= 5 &&
                        number.find_first_not_of("0123456789") == std::string::npos)
                << text;
            ASSERT_LT(std::stoul(number), COUNT) << text;
        }
    }
    cutter.request_stop();
    EXPECT_GE(shortened_file_faults() - faults_before, 20u)
        << "the cut never met a scan in " << lines << " lines";
}

}  // namespace
