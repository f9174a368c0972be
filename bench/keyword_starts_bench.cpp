// The block scan of keyword_starts.h alone, with each instruction set, over the complete
// lines of one read of a generated datafile (128 KiB, in the processor's cache as a read
// just made is): the time per block of 64 bytes and the keyword starts reported for the
// benchmarks' 10-word line. The rest of answering is left out. The same read is scanned
// over and over, so the processor learns its rare branches: the figures are a lower bound
// for the scan of a whole datafile, good for comparing one version of the loop with another.
// The `fresh_reads` benchmarks scan 64 MB of a generated datafile read by read instead, each
// read first copied into one buffer as `pread` copies it: the rare branches then fall as they
// do in a real scan (the copy, timed alone by `fresh_reads/copy_only`, is in their time). The
// `mapped_reads` ones scan the same reads where they lie, from memory, as a scan of a mapped
// datafile does (without its page faults).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "datafile_generator.h"
#include "keyword_starts.h"
#include "line_words.h"

namespace {

constexpr std::size_t READ_SIZE = 128 * 1024;

// The complete lines of the first READ_SIZE bytes of a generated datafile, with the slack
// the scan reads past their end.
std::vector<char> one_read() {
    std::FILE* out = std::tmpfile();
    write_datafile(out, {4 * READ_SIZE, 0, 1});
    std::vector<char> text(READ_SIZE + KEYWORD_STARTS_SLACK);
    std::rewind(out);
    std::size_t size = std::fread(text.data(), 1, READ_SIZE, out);
    std::fclose(out);
    while (size > 0 && text[size - 1] != '\n')
        --size;
    text.resize(size + KEYWORD_STARTS_SLACK);
    return text;
}

// The words of `line`, in place of the ones `words` held (too large a set for a stack).
void take_words_of(const char* line, line_words& words) {
    words = line_words{};
    words_of_line(line, words);
}

// A sink that counts the reports in `reported`.
keyword_start_sink counting_sink(std::size_t& reported) {
    static keyword_start reports[KEYWORD_STARTS_REPORTS];
    return {&reported,
            [](void* count, const keyword_start*, std::size_t n) {
                *static_cast<std::size_t*>(count) += n;
            },
            reports};
}

void scan(benchmark::State& state, instruction_set set, const char* line) {
    const instruction_set widest = instruction_set_in_use();
    if (!use_instruction_set(set)) {
        state.SkipWithError("instruction set not available");
        return;
    }
    static const std::vector<char> text = one_read();
    const std::size_t size = text.size() - KEYWORD_STARTS_SLACK;
    static line_words words;
    take_words_of(line, words);
    std::size_t reported = 0;
    const keyword_start_sink sink = counting_sink(reported);
    for (auto _ : state) {
        reported = 0;
        scan_keyword_starts(text.data(), 0, size, words.fingerprint, sink);
        benchmark::DoNotOptimize(reported);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    state.counters["reported"] = static_cast<double>(reported);
    state.counters["ns_per_block"] =
        benchmark::Counter(static_cast<double>(size / 64) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    use_instruction_set(widest);
}

// 64 MB of a generated datafile, more than the processor's caches hold.
constexpr std::size_t FRESH_BYTES = 64'000'000;
const std::vector<char>& fresh_datafile() {
    static const std::vector<char> text = [] {
        std::FILE* out = std::tmpfile();
        write_datafile(out, {FRESH_BYTES, 0, 1});
        std::vector<char> bytes(FRESH_BYTES);
        std::rewind(out);
        bytes.resize(std::fread(bytes.data(), 1, FRESH_BYTES, out));
        std::fclose(out);
        return bytes;
    }();
    return text;
}

enum class reading { copy_only, copied, in_place };

// Hands each read of the datafile's complete lines to `scan_run(text, size)`: copied into
// `buffer` first, or where it lies in the datafile; gives the bytes scanned.
template <class ScanRun>
std::size_t for_each_fresh_read(std::vector<char>& buffer, reading how, ScanRun scan_run) {
    const std::vector<char>& file = fresh_datafile();
    std::size_t at = 0;
    while (at < file.size()) {
        const std::size_t size = std::min(READ_SIZE, file.size() - at);
        const char* read = file.data() + at;
        if (how != reading::in_place)
            read = static_cast<char*>(std::memcpy(buffer.data(), read, size));
        std::size_t lines_end = size;
        while (lines_end > 0 && read[lines_end - 1] != '\n')
            --lines_end;
        if (lines_end == 0) break;
        scan_run(read, lines_end);
        at += lines_end;
    }
    return at;
}

void fresh_reads(benchmark::State& state, reading how, instruction_set set) {
    const instruction_set widest = instruction_set_in_use();
    if (how != reading::copy_only && !use_instruction_set(set)) {
        state.SkipWithError("instruction set not available");
        return;
    }
    fresh_datafile();  // made before the clock runs
    std::vector<char> buffer(READ_SIZE + KEYWORD_STARTS_SLACK);
    static line_words words;
    take_words_of(BENCH_LINE, words);
    std::size_t reported = 0;
    const keyword_start_sink sink = counting_sink(reported);
    std::size_t scanned = 0;
    for (auto _ : state) {
        reported = 0;
        scanned += for_each_fresh_read(buffer, how, [&](const char* read, std::size_t size) {
            if (how == reading::copy_only) {
                benchmark::DoNotOptimize(read);
                benchmark::ClobberMemory();
            } else {
                scan_keyword_starts(read, 0, size, words.fingerprint, sink);
            }
        });
        benchmark::DoNotOptimize(reported);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(scanned));
    state.counters["reported"] = static_cast<double>(reported);
    use_instruction_set(widest);
}

// The benchmarks' line, and a word that no keyword begins like, which leaves the blocks'
// classification and carries alone.
BENCHMARK_CAPTURE(scan, portable, instruction_set::portable, BENCH_LINE)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(scan, neon, instruction_set::neon, BENCH_LINE)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(scan, sse2, instruction_set::sse2, BENCH_LINE)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(scan, avx2, instruction_set::avx2, BENCH_LINE)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(scan, avx512, instruction_set::avx512, BENCH_LINE)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(scan, avx512_no_word_starts, instruction_set::avx512, "zyzzyva")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(scan, avx512vbmi, instruction_set::avx512vbmi, BENCH_LINE)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(scan, avx512vbmi_no_word_starts, instruction_set::avx512vbmi, "zyzzyva")
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_CAPTURE(fresh_reads, copy_only, reading::copy_only, instruction_set::portable)
    ->Unit(benchmark::kMillisecond);
#define FRESH_READS(set)                                                                  \
    BENCHMARK_CAPTURE(fresh_reads, set, reading::copied, instruction_set::set)            \
        ->Unit(benchmark::kMillisecond);                                                  \
    BENCHMARK_CAPTURE(fresh_reads, mapped_##set, reading::in_place, instruction_set::set) \
        ->Unit(benchmark::kMillisecond)
FRESH_READS(neon);
FRESH_READS(sse2);
FRESH_READS(avx2);
FRESH_READS(avx512);
FRESH_READS(avx512vbmi);

}  // namespace

BENCHMARK_MAIN();
