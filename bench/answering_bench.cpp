// Answering one line against generated datafiles: the one pass over the file against the
// word-by-word reference, on several file sizes, a word matching many distinct answers, and
// datafiles made to flood the candidate index.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

#include "answering.h"
#include "candidate_index.h"
#include "datafile.h"
#include "datafile_generator.h"
#include "flood_datafile.h"
#include "line_candidates.h"
#include "part_threads.h"
#include "word_by_word.h"

namespace {

// The generated datafiles, made once each in a temporary directory removed at exit.
struct datafile_store {
    std::filesystem::path directory;
    std::map<std::pair<std::size_t, std::size_t>, std::string> made;

    datafile_store() {
        std::string pattern = std::filesystem::temp_directory_path() / "quazzle-bench-XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        directory = pattern;
    }
    ~datafile_store() {
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }

    const std::string& path(const datafile_recipe& recipe) {
        auto [at, added] = made.try_emplace({recipe.bytes, recipe.distinct_matches});
        if (!added) return at->second;
        at->second = (directory / ("data-" + std::to_string(made.size()))).string();
        std::FILE* out = std::fopen(at->second.c_str(), "wb");
        if (!out) throw std::runtime_error("cannot write " + at->second);
        write_datafile(out, recipe);
        std::fclose(out);
        return at->second;
    }
};

datafile_store store;

// The recipe's datafile, opened as the programs open it.
datafile_in_use use_datafile(const datafile_recipe& recipe) {
    const std::string& path = store.path(recipe);
    datafile_in_use datafile;
    datafile.stream.reset(open_datafile(path.c_str()));
    if (!datafile.stream) throw std::runtime_error("cannot open " + path);
    datafile.name = path;
    return datafile;
}

// Answers `line` with `collect` over and over, as answer_line would; reports the bytes of
// the datafile read per second and how many keyword matches the line had.
template <class Collect>
void answer_repeatedly(benchmark::State& state, const datafile_recipe& recipe, Collect collect,
                       std::string_view line) {
    const datafile_in_use datafile = use_datafile(recipe);
    const auto file_size = std::filesystem::file_size(datafile.name);
    std::uint64_t matches = 0;
    for (auto _ : state) {
        const line_candidates candidates = collect(datafile.stream.get(), line);
        matches = 0;
        for_each_candidate(candidates, [&](const candidate& c) { matches += c.hits; });
        benchmark::DoNotOptimize(matches);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file_size));
    state.counters["matches"] = static_cast<double>(matches);
}

constexpr std::size_t MEGABYTE = 1000 * 1000;

std::string_view typed_line() {
    std::string_view line = BENCH_LINE;
    line.remove_suffix(1);  // answer_line removes the line end before answering
    return line;
}

void one_pass(benchmark::State& state) {
    const datafile_recipe recipe{static_cast<std::size_t>(state.range(0)) * MEGABYTE};
    answer_repeatedly(state, recipe, collect_candidates, typed_line());
}

// The 100 MB datafile in a given number of parts, scanned side by side: how the one pass
// scales with processors (one part is the one pass on a single processor).
void one_pass_in_parts(benchmark::State& state) {
    const datafile_recipe recipe{100 * MEGABYTE};
    const std::size_t parts = static_cast<std::size_t>(state.range(0));
    const auto in_parts = [parts](std::FILE* datafile, std::string_view line) {
        return collect_candidates_in_parts(datafile, line, parts);
    };
    answer_repeatedly(state, recipe, in_parts, typed_line());
}

void word_by_word(benchmark::State& state) {
    const datafile_recipe recipe{static_cast<std::size_t>(state.range(0)) * MEGABYTE};
    answer_repeatedly(state, recipe, collect_candidates_word_by_word, typed_line());
}

// A datafile of nothing but entries that match EVERYBODY_WORD, each with its own answer:
// the time per match must stay flat as their number grows.
void distinct_matches(benchmark::State& state) {
    const datafile_recipe recipe{0, static_cast<std::size_t>(state.range(0))};
    answer_repeatedly(state, recipe, collect_candidates, EVERYBODY_WORD);
    state.SetComplexityN(state.range(0));
}

// A datafile of FLOOD_ENTRIES entries that all match FLOOD_WORD, with answers of one shape
// that all hash alike under some key (flood_datafile.h), opened as the programs open it.
constexpr std::size_t FLOOD_ENTRIES = 53000;  // about 2 MB

datafile_in_use use_flood_datafile(flood_kind kind) {
    static std::map<flood_kind, std::string> made;
    auto [at, added] = made.try_emplace(kind);
    if (added) {
        at->second = (store.directory / ("flood-" + std::to_string(made.size()))).string();
        std::FILE* out = std::fopen(at->second.c_str(), "wb");
        if (!out) throw std::runtime_error("cannot write " + at->second);
        write_flood_datafile(out, kind, FLOOD_ENTRIES);
        std::fclose(out);
    }
    datafile_in_use datafile;
    datafile.stream.reset(open_datafile(at->second.c_str()));
    if (!datafile.stream) throw std::runtime_error("cannot open " + at->second);
    datafile.name = at->second;
    return datafile;
}

// Answering FLOOD_WORD against a flooding datafile, on all processors or in one part, with
// the key drawn at start-up or, with `known_key`, with the very key the file was made
// against, which only the index's bound on each search holds in check. Each is to cost
// about what answers of the same shape drawn at random cost (flooded/random_same_shape).
void flooded(benchmark::State& state, flood_kind kind, bool known_key, std::size_t parts) {
    const datafile_in_use datafile = use_flood_datafile(kind);
    const answer_hash_key drawn = answer_key;
    if (known_key) use_answer_hash_key({1, 2, FIXED_KEY_SECOND});
    std::uint64_t matches = 0;
    for (auto _ : state) {
        const line_candidates candidates =
            parts == 0 ? collect_candidates(datafile.stream.get(), FLOOD_WORD)
                       : collect_candidates_in_parts(datafile.stream.get(), FLOOD_WORD, parts);
        matches = 0;
        for_each_candidate(candidates, [&](const candidate& c) { matches += c.hits; });
        benchmark::DoNotOptimize(matches);
    }
    use_answer_hash_key(drawn);
    state.counters["matches"] = static_cast<double>(matches);
}

}  // namespace

BENCHMARK_CAPTURE(flooded, random_same_shape, flood_kind::random_same_shape, false, 0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(flooded, old_constants, flood_kind::old_constants, false, 0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(flooded, fixed_key, flood_kind::fixed_key, false, 0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(flooded, fixed_key_known, flood_kind::fixed_key, true, 0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(flooded, random_same_shape_one_part, flood_kind::random_same_shape, false, 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(flooded, old_constants_one_part, flood_kind::old_constants, false, 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(flooded, fixed_key_known_one_part, flood_kind::fixed_key, true, 1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(one_pass)->ArgName("MB")->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(one_pass_in_parts)->ArgName("parts")->DenseRange(1, 8)->Unit(benchmark::kMillisecond);
BENCHMARK(word_by_word)->ArgName("MB")->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(distinct_matches)
    ->ArgName("answers")
    ->Arg(12500)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Arg(200000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    use_one_memory_arena();  // as the programs do
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
