#!/usr/bin/env bash
# Whole-process comparison on a generated 100 MB datafile, all measured side by side in one
# run: quazzle-portable answering one 10-word line, the same program answering word by word
# (quazzle-portable-reference), and `wc -l` on the same file; its peak memory; and a word
# that matches many distinct answers. Prints medians and ratios against the targets. The
# datafile is scanned in parts on several processors; the same program confined to one
# processor (taskset) is timed too, for comparison.
#
#   bench/compare.sh            (RUNS=11 REFERENCE_RUNS=5 MEGABYTES=100 to change the counts)
#
# Exits 1 when a target is missed. Takes a few minutes; not part of the test suite.
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build-release}
runs=${RUNS:-11}
reference_runs=${REFERENCE_RUNS:-5}
megabytes=${MEGABYTES:-100}
line="please tell me about your garden and the travel plans"  # BENCH_LINE of the benchmarks
no_match="zyzzyva" # in no generated entry: answering it costs the read of the file

echo "Building (Release) in $build ..."
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUAZZLE_TESTS=OFF >/dev/null
cmake --build "$build" -j --target quazzle-portable quazzle-portable-reference make_datafile \
    >/dev/null
portable=$build/portable/quazzle-portable
reference=$build/bench/quazzle-portable-reference

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# make_dir NAME DISTINCT_MATCHES: a directory with a generated quazzle.dat.
make_dir() {
    mkdir "$work/$1"
    "$build/bench/make_datafile" "$megabytes" "$2" >"$work/$1/quazzle.dat"
    cat "$work/$1/quazzle.dat" >/dev/null # into the page cache, as for every run after
}

echo "Generating ${megabytes} MB datafiles in $work ..."
make_dir plain 0
match_counts=(25000 50000 100000 200000)
for n in "${match_counts[@]}"; do make_dir "matches-$n" "$n"; done

# run DIR PROGRAM TYPED [LAUNCHER...]: runs PROGRAM in DIR with TYPED piped in, through
# LAUNCHER if given; prints "SECONDS KIB", the wall-clock time and the peak resident memory.
run() {
    local dir=$1 program=$2 typed=$3 start end
    shift 3
    start=$EPOCHREALTIME
    (cd "$dir" && printf '%s\n' "$typed" | /usr/bin/time -f %M -o "$work/rss" "$@" "$program" \
        >"$work/out")
    end=$EPOCHREALTIME
    echo "$(calc "$end - $start") $(cat "$work/rss")"
}

# run_wc DIR: `wc -l` on the datafile, timed the same way.
run_wc() {
    local start end
    start=$EPOCHREALTIME
    (cd "$1" && /usr/bin/time -f %M -o "$work/rss" wc -l quazzle.dat >/dev/null)
    end=$EPOCHREALTIME
    echo "$(calc "$end - $start") $(cat "$work/rss")"
}

calc() { awk "BEGIN { print ($1) }"; }
first_processor() { awk '/^Cpus_allowed_list/ { split($2, a, /[-,]/); print a[1] }' /proc/self/status; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
maximum() { sort -g | tail -1; }
ms() { awk -v s="$1" 'BEGIN { printf "%.1f ms", s * 1000 }'; }

# Both programs must give the same reply before anything is timed.
one_pass_reply=$(run "$work/plain" "$portable" "$line" >/dev/null && cat "$work/out")
reference_reply=$(run "$work/plain" "$reference" "$line" >/dev/null && cat "$work/out")
if [[ "$one_pass_reply" != "$reference_reply" ]]; then
    echo "The one-pass and word-by-word programs answer differently." >&2
    exit 1
fi

echo "Timing: $runs runs each, alternating ($reference_runs of the word-by-word program) ..."
: >"$work/one_pass" >"$work/one_processor" >"$work/reference" >"$work/wc"
for ((i = 0; i < runs; i++)); do
    run "$work/plain" "$portable" "$line" >>"$work/one_pass"
    run "$work/plain" "$portable" "$line" taskset -c "$(first_processor)" >>"$work/one_processor"
    run_wc "$work/plain" >>"$work/wc"
    if ((i < reference_runs)); then run "$work/plain" "$reference" "$line" >>"$work/reference"; fi
    for n in "${match_counts[@]}"; do
        run "$work/matches-$n" "$portable" everybody >>"$work/everybody-$n"
        run "$work/matches-$n" "$portable" "$no_match" >>"$work/no-match-$n"
    done
done

one_pass=$(cut -d' ' -f1 "$work/one_pass" | median)
one_processor=$(cut -d' ' -f1 "$work/one_processor" | median)
reference_time=$(cut -d' ' -f1 "$work/reference" | median)
wc_time=$(cut -d' ' -f1 "$work/wc" | median)
peak_kib=$(cut -d' ' -f2 "$work/one_pass" | maximum)
speedup=$(calc "$reference_time / $one_pass")
over_wc=$(calc "$one_pass / $wc_time")

missed=0
# verdict OK_CONDITION: prints "ok" or "MISSED" and remembers a miss.
verdict() { if (($(calc "$1"))); then echo ok; else missed=1; echo MISSED; fi; }

echo
echo "Datafile: $(calc "$(wc -c <"$work/plain/quazzle.dat") / 1000000") MB, $(wc -l <"$work/plain/quazzle.dat") entries; line: \"$line\""
printf '%-40s %s   (%s processors available)\n' "quazzle-portable, one pass (median)" "$(ms "$one_pass")" \
    "$(nproc)"
printf '%-40s %s   (%.1fx faster than word by word)\n' "the same on one processor (median)" \
    "$(ms "$one_processor")" "$(calc "$reference_time / $one_processor")"
printf '%-40s %s\n' "quazzle-portable, word by word (median)" "$(ms "$reference_time")"
printf '%-40s %s\n' "wc -l (median)" "$(ms "$wc_time")"
printf '%-40s %.1fx   target >= 15x: %s\n' "speed-up over word by word" "$speedup" \
    "$(verdict "$speedup >= 15")"
printf '%-40s %.2fx   target <= 5x: %s\n' "time over wc -l" "$over_wc" "$(verdict "$over_wc <= 5")"
printf '%-40s %d KiB (%.1f MiB)   target < 16 MiB: %s\n' "peak RSS of quazzle-portable" \
    "$peak_kib" "$(calc "$peak_kib / 1024")" "$(verdict "$peak_kib < 16384")"

echo
echo "The word \"everybody\", matching N distinct answers (plus the ${megabytes} MB of other entries):"
printf '%-10s %-12s %-16s %-16s %s\n' N median "no-match word" "extra per match" "peak RSS"
# Linear means a flat cost per match. It is compared between 50,000 and 200,000 matches: at
# 25,000 the extra time is a few milliseconds, too close to the machine's noise to divide.
first_cost=""
last_cost=""
for n in "${match_counts[@]}"; do
    t=$(cut -d' ' -f1 "$work/everybody-$n" | median)
    base=$(cut -d' ' -f1 "$work/no-match-$n" | median)
    rss=$(cut -d' ' -f2 "$work/everybody-$n" | maximum)
    cost=$(calc "($t - $base) / $n * 1000000000")
    ((n == 50000)) && first_cost=$cost
    last_cost=$cost
    printf '%-10s %-12s %-16s %-16s %s\n' "$n" "$(ms "$t")" "$(ms "$base")" \
        "$(printf '%.0f ns' "$cost")" "$(printf '%.1f MiB' "$(calc "$rss / 1024")")"
done
growth=$(calc "$last_cost / $first_cost")
printf '%-40s %.2fx for 4x the matches   target linear (< 2x): %s\n' \
    "extra time per match, 200000 vs 50000" "$growth" "$(verdict "$growth < 2")"
exit "$missed"
