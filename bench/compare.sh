#!/usr/bin/env bash
# Whole-process comparison on generated datafiles, all measured side by side in one run
# (the programs in turn, round after round, medians quoted): quazzle-portable answering one
# 10-word line from a 100 MB datafile on all processors and confined to one (taskset), the
# same program answering word by word (quazzle-portable-reference), and `wc -l` on the same
# file; a word that matches N distinct answers against one that matches nothing; peak
# memory; a 50-word line; 10 MB and 1 GB datafiles against `wc -l`; and the start-up, an empty
# datafile, against a C hello-world built with the package's hardening. Prints the figures
# and checks them against the targets.
#
#   bench/compare.sh [NAME=PROGRAM...]
#       (RUNS=11 REFERENCE_RUNS=5 MEGABYTES=100 BIG_MEGABYTES=1000)
#
# Each NAME=PROGRAM, another build of quazzle-portable (a change to compare, or the same
# program with a fast path taken out), is timed beside it on each of its cases, in the same
# rounds, and the last tables give every case's median for each with the ratio to this build,
# and the peak memory of the cases that take most.
# Exits 1 when a target is missed. Takes a few minutes and about 1.5 GB of disk and page
# cache; not part of the test suite.
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build-release}
runs=${RUNS:-11}
reference_runs=${REFERENCE_RUNS:-5}
megabytes=${MEGABYTES:-100}
big_megabytes=${BIG_MEGABYTES:-1000}
variants=("$@")
for variant in "${variants[@]}"; do
    if [[ "$variant" != *=* || ! -x "${variant#*=}" ]]; then
        echo "usage: bench/compare.sh [NAME=PROGRAM...]: no program ${variant#*=}" >&2
        exit 2
    fi
done
line="please tell me about your garden and the travel plans" # BENCH_LINE of the benchmarks
no_match="zyzzyva" # in no generated entry: answering it costs the read of the file
# 50 common keywords of the generated files, within the 253 characters of a typed line.
long_line="hi good time love know day work home help life game name food year city book car"
long_line+=" job idea week beer bye sad cold hot rain snow sun tree dog cat bird fish cake tea"
long_line+=" wine bed room door road bus trip math art song band card ball team win"

echo "Building (Release) in $build ..."
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUAZZLE_TESTS=OFF >/dev/null
cmake --build "$build" -j --target quazzle-portable quazzle-portable-reference make_datafile \
    time_run >/dev/null
portable=$build/portable/quazzle-portable
reference=$build/bench/quazzle-portable-reference

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The floor of any program's start-up: a C hello-world, built with the hardening flags that
# the Release programs get (cmake/Hardening.cmake).
printf '#include <stdio.h>\nint main(void) { puts("hello, world"); return 0; }\n' >"$work/hello.c"
cc -O2 -D_FORTIFY_SOURCE=2 -fstack-protector-strong -fstack-clash-protection -fPIE -pie \
    -Wl,-z,relro -Wl,-z,now -o "$work/hello" "$work/hello.c"

# make_dir NAME MEGABYTES DISTINCT_MATCHES: a directory with a generated quazzle.dat.
make_dir() {
    mkdir "$work/$1"
    "$build/bench/make_datafile" "$2" "$3" >"$work/$1/quazzle.dat"
    cat "$work/$1/quazzle.dat" >/dev/null # into the page cache, as for every run after
}

echo "Generating datafiles in $work ..."
make_dir plain "$megabytes" 0
make_dir small 10 0
make_dir big "$big_megabytes" 0
mkdir "$work/empty" "$work/times" && : >"$work/empty/quazzle.dat"
match_counts=(25000 100000 400000)
for n in "${match_counts[@]}"; do make_dir "matches-$n" "$megabytes" "$n"; done

# run NAME DIR PROGRAM TYPED [--cpu N]: runs PROGRAM in DIR with the line TYPED as its input,
# confined to processor N if given; appends "SECONDS KIB", the wall-clock time and the peak
# resident memory, to the file NAME of the times.
run() {
    local name=$1 dir=$2 program=$3 typed=$4
    shift 4
    printf '%s\n' "$typed" >"$work/typed"
    "$build/bench/time_run" "$@" "$dir" "$work/typed" "$program" >>"$work/times/$name"
}

# run_wc NAME DIR: `wc -l` on the datafile, timed the same way.
# run_each NAME DIR TYPED [--cpu N]: run with quazzle-portable and with each other build
# named on the command line (its times under NAME:VARIANT), starting with another one in
# each round `i`, so that none always runs first after another case.
run_each() {
    local name=$1 dir=$2 typed=$3
    shift 3
    local names=("$name") programs=("$portable") variant k
    for variant in "${variants[@]}"; do
        names+=("$name:${variant%%=*}")
        programs+=("${variant#*=}")
    done
    for ((k = 0; k < ${#programs[@]}; k++)); do
        local at=$(((k + i) % ${#programs[@]}))
        run "${names[at]}" "$dir" "${programs[at]}" "$typed" "$@"
    done
}

run_wc() {
    "$build/bench/time_run" "$2" /dev/null wc -l quazzle.dat >>"$work/times/$1"
}

calc() { awk "BEGIN { print ($1) }"; }
# The last processor this script may use: the first (processor 0) serves most of the
# machine's own interrupts and housekeeping, which made single-processor times on it vary by
# a fifth from run to run.
last_processor() { awk '/^Cpus_allowed_list/ { n = split($2, a, /[-,]/); print a[n] }' /proc/self/status; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
maximum() { sort -g | tail -1; }
time_of() { cut -d' ' -f1 "$work/times/$1" | median; }
peak_of() { cut -d' ' -f2 "$work/times/$1" | maximum; }
ms() { awk -v s="$1" 'BEGIN { printf "%.1f ms", s * 1000 }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f MiB", k / 1024 }'; }

# Both programs must give the same reply before anything is timed.
one_pass_reply=$(cd "$work/plain" && printf '%s\n' "$line" | "$portable")
reference_reply=$(cd "$work/plain" && printf '%s\n' "$line" | "$reference")
if [[ "$one_pass_reply" != "$reference_reply" ]]; then
    echo "The one-pass and word-by-word programs answer differently." >&2
    exit 1
fi
for variant in "${variants[@]}"; do
    variant_reply=$(cd "$work/plain" && printf '%s\n' "$line" | "${variant#*=}")
    if [[ "$variant_reply" != "$one_pass_reply" ]]; then
        echo "${variant%%=*} answers differently from quazzle-portable." >&2
        exit 1
    fi
done

cpu=$(last_processor)
echo "Timing: $runs rounds ($reference_runs with the word-by-word program) ..."
for ((i = 0; i < runs; i++)); do
    run_each all "$work/plain" "$line"
    run_each one "$work/plain" "$line" --cpu "$cpu"
    run_wc wc "$work/plain"
    if ((i < reference_runs)); then run reference "$work/plain" "$reference" "$line"; fi
    run_each start-up "$work/empty" "$line"
    run hello "$work/empty" "$work/hello" "$line"
    for n in "${match_counts[@]}"; do
        run_each "everybody-$n" "$work/matches-$n" everybody
        run_each "no-match-$n" "$work/matches-$n" "$no_match"
    done
    run_each long-line "$work/plain" "$long_line"
    run_each small "$work/small" "$line"
    run_wc small-wc "$work/small"
    run_each big "$work/big" "$line"
    run_wc big-wc "$work/big"
done

all=$(time_of all)
one=$(time_of one)
reference_time=$(time_of reference)
wc_time=$(time_of wc)
start_up=$(time_of start-up)
hello=$(time_of hello)
all_over_wc=$(calc "$all / $wc_time")
one_over_wc=$(calc "$one / $wc_time")
speedup_one=$(calc "$reference_time / $one")

# verdict OK_CONDITION: prints "ok" or "MISSED" and remembers a miss (in a file: it runs in
# a command substitution).
verdict() { if (($(calc "$1"))); then echo ok; else echo MISSED | tee "$work/missed"; fi; }

echo
echo "Datafile: $(calc "$(wc -c <"$work/plain/quazzle.dat") / 1000000") MB, $(wc -l <"$work/plain/quazzle.dat") entries; line: \"$line\""
printf '%-44s %s   (%s processors available)\n' "quazzle-portable, all processors" "$(ms "$all")" \
    "$(nproc)"
printf '%-44s %s\n' "the same on one processor" "$(ms "$one")"
printf '%-44s %s\n' "quazzle-portable answering word by word" "$(ms "$reference_time")"
printf '%-44s %s\n' "wc -l" "$(ms "$wc_time")"
printf '%-44s %s\n' "quazzle-portable on an empty datafile" "$(ms "$start_up")"
printf '%-44s %s\n' "a C hello-world" "$(ms "$hello")"
printf '%-44s %.2fx   target <= 0.6x: %s\n' "all processors over wc -l" "$all_over_wc" \
    "$(verdict "$all_over_wc <= 0.6")"
printf '%-44s %.2fx   target <= 2x: %s\n' "one processor over wc -l" "$one_over_wc" \
    "$(verdict "$one_over_wc <= 2")"
printf '%-44s %.1fx   target >= 30x: %s\n' "word by word over one processor" "$speedup_one" \
    "$(verdict "$speedup_one >= 30")"
printf '%-44s %.1fx\n' "word by word over all processors" "$(calc "$reference_time / $all")"
start_up_over_hello=$(calc "$start_up / $hello")
printf '%-44s %.2fx   target <= 1.5x: %s\n' "start-up over a C hello-world" \
    "$start_up_over_hello" "$(verdict "$start_up_over_hello <= 1.5")"

echo
echo "The word \"everybody\", matching N distinct answers (plus the ${megabytes} MB of other entries):"
printf '%-10s %-12s %-16s %-10s %-16s %s\n' N median "no-match word" ratio "extra per match" "peak RSS"
for n in "${match_counts[@]}"; do
    t=$(time_of "everybody-$n")
    base=$(time_of "no-match-$n")
    cost[n]=$(calc "($t - $base) / $n * 1000000000")
    ratio[n]=$(calc "$t / $base")
    peak[n]=$(peak_of "everybody-$n")
    printf '%-10s %-12s %-16s %-10s %-16s %s\n' "$n" "$(ms "$t")" "$(ms "$base")" \
        "$(printf '%.2fx' "${ratio[n]}")" "$(printf '%.0f ns' "${cost[n]}")" "$(mib "${peak[n]}")"
done
# Linear means a flat cost per match. It is compared between 100,000 and 400,000 matches:
# at 25,000 the extra time is a few milliseconds, too close to the machine's noise to divide.
growth=$(calc "${cost[400000]} / ${cost[100000]}")
printf '%-44s %.2fx   target <= 2x: %s\n' "100000 matches over the no-match word" \
    "${ratio[100000]}" "$(verdict "${ratio[100000]} <= 2")"
printf '%-44s %.2fx for 4x the matches   target linear (< 2x): %s\n' \
    "extra time per match, 400000 vs 100000" "$growth" "$(verdict "$growth < 2")"
printf '%-44s %s   target < 16 MiB: %s\n' "peak RSS, 100000 matches" "$(mib "${peak[100000]}")" \
    "$(verdict "${peak[100000]} < 16384")"
printf '%-44s %s\n' "peak RSS, the 10-word line" "$(mib "$(peak_of all)")"
printf '%-44s %s, %s\n' "a 50-word line: median, peak RSS" "$(ms "$(time_of long-line)")" \
    "$(mib "$(peak_of long-line)")"

echo
# Another size may cost more than the 100 MB ratio only by the program's start-up.
for size in small big; do
    t=$(time_of "$size")
    w=$(time_of "$size-wc")
    megabytes_of=$(calc "$(wc -c <"$work/$size/quazzle.dat") / 1000000")
    printf '%-44s %s (wc -l %s): %.2fx   target <= %.2fx plus start-up: %s\n' \
        "datafile of $megabytes_of MB" "$(ms "$t")" "$(ms "$w")" "$(calc "$t / $w")" \
        "$all_over_wc" "$(verdict "$t <= $all_over_wc * $w + $start_up")"
done

# The other builds beside this one, case by case.
if ((${#variants[@]} > 0)); then
    echo
    printf '%-20s %-12s' case quazzle-portable
    for variant in "${variants[@]}"; do printf ' %-22s' "${variant%%=*}"; done
    echo
    cases=(all one start-up)
    for n in "${match_counts[@]}"; do cases+=("everybody-$n" "no-match-$n"); done
    cases+=(long-line small big)
    for name in "${cases[@]}"; do
        t=$(time_of "$name")
        printf '%-20s %-12s' "$name" "$(ms "$t")"
        for variant in "${variants[@]}"; do
            v=$(time_of "$name:${variant%%=*}")
            printf ' %-22s' "$(ms "$v") ($(printf '%.2fx' "$(calc "$v / $t")"))"
        done
        echo
    done
    printf '%-20s %-12s' "peak RSS" quazzle-portable
    for variant in "${variants[@]}"; do printf ' %-22s' "${variant%%=*}"; done
    echo
    for name in all everybody-100000 everybody-400000 long-line; do
        printf '%-20s %-12s' "$name" "$(mib "$(peak_of "$name")")"
        for variant in "${variants[@]}"; do
            printf ' %-22s' "$(mib "$(peak_of "$name:${variant%%=*}")")"
        done
        echo
    done
fi
[[ ! -e "$work/missed" ]]
