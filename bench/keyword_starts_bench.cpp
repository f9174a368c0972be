// The block scan of keyword_starts.h alone, with each instruction set, over the complete
// lines of one read of a generated datafile (128 KiB, in the processor's cache as a read
// just made is): the time per block of 64 bytes and the keyword starts reported for the
// benchmarks' 10-word line. The rest of answering is left out. The same read is scanned
// over and over, so the processor learns its rare branches: the figures are a lower bound
// for the scan of a whole datafile, good for comparing one version of the loop with another.
#include <benchmark/benchmark.h>

#include <cstdio>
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

void scan(benchmark::State& state, instruction_set set, const char* line) {
    const instruction_set widest = instruction_set_in_use();
    if (!use_instruction_set(set)) {
        state.SkipWithError("instruction set not available");
        return;
    }
    static const std::vector<char> text = one_read();
    const std::size_t size = text.size() - KEYWORD_STARTS_SLACK;
    static line_words words;
    words = line_words{};
    words_of_line(line, words);
    static keyword_start reports[KEYWORD_STARTS_REPORTS];
    std::size_t reported = 0;
    const keyword_start_sink sink{&reported,
                                  [](void* count, const keyword_start*, std::size_t n) {
                                      *static_cast<std::size_t*>(count) += n;
                                  },
                                  reports};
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

}  // namespace

BENCHMARK_MAIN();
