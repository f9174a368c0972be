#!/usr/bin/env bash
# How long --check takes on a generated 100 MB datafile, against the time quazzle-portable
# takes to answer one 10-word line from it on one processor: both measured side by side in
# one run (in turn, round after round, medians quoted), with --check on all processors and
# confined to one, and on a 10 MB datafile too. The generated file has 162,755 answers that
# can at best tie, each a warning of about 230 bytes; the same file with a keyword of its
# own added to every entry has none, and shows what the checks cost without their output.
# Prints the figures and the ratios.
#
#   bench/check_speed.sh        (RUNS=7 MEGABYTES=100)
#
# Not part of the test suite; takes about a minute and 260 MB of disk and page cache.
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build-release}
runs=${RUNS:-7}
megabytes=${MEGABYTES:-100}
line="please tell me about your garden and the travel plans" # BENCH_LINE of the benchmarks

echo "Building (Release) in $build ..."
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUAZZLE_TESTS=OFF >/dev/null
cmake --build "$build" -j --target quazzle-portable make_datafile time_run >/dev/null
portable=$build/portable/quazzle-portable

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for dir in plain quiet small; do mkdir "$work/$dir"; done
"$build/bench/make_datafile" "$megabytes" >"$work/plain/quazzle.dat"
awk -F'|' '{ print $1 "|" $2 " own" NR }' "$work/plain/quazzle.dat" >"$work/quiet/quazzle.dat"
"$build/bench/make_datafile" 10 >"$work/small/quazzle.dat"
cat "$work"/*/quazzle.dat >/dev/null # into the page cache, as for every run after
printf '%s\n' "$line" >"$work/typed"
mkdir "$work/times"

# The last processor this script may use (processor 0 serves most interrupts).
cpu=$(awk '/^Cpus_allowed_list/ { n = split($2, a, /[-,]/); print a[n] }' /proc/self/status)
# timed NAME DIR [--cpu N] -- ARGUMENT...: one run of quazzle-portable, its time appended.
timed() {
    local name=$1 dir=$2
    shift 2
    local options=()
    while [[ $1 != -- ]]; do options+=("$1"); shift; done
    shift
    "$build/bench/time_run" "${options[@]}" "$dir" "$work/typed" "$portable" "$@" \
        >>"$work/times/$name"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
time_of() { cut -d' ' -f1 "$work/times/$1" | median; }
peak_of() { cut -d' ' -f2 "$work/times/$1" | sort -g | tail -1; }
calc() { awk "BEGIN { print ($1) }"; }
ms() { awk -v s="$1" 'BEGIN { printf "%.1f ms", s * 1000 }'; }

echo "Timing: $runs rounds ..."
for ((i = 0; i < runs; i++)); do
    timed answer-one "$work/plain" --cpu "$cpu" --
    timed check-all "$work/plain" -- --check
    timed check-one "$work/plain" --cpu "$cpu" -- --check
    timed quiet-all "$work/quiet" -- --check
    timed quiet-one "$work/quiet" --cpu "$cpu" -- --check
    timed small-answer-one "$work/small" --cpu "$cpu" --
    timed small-check-all "$work/small" -- --check
done

answer=$(time_of answer-one)
all=$(time_of check-all)
one=$(time_of check-one)
quiet_all=$(time_of quiet-all)
quiet_one=$(time_of quiet-one)
small_answer=$(time_of small-answer-one)
small_all=$(time_of small-check-all)
echo
echo "Datafile: $(calc "$(wc -c <"$work/plain/quazzle.dat") / 1000000") MB, $(wc -l <"$work/plain/quazzle.dat") entries"
printf '%-46s %s\n' "answering the line, one processor" "$(ms "$answer")"
printf '%-46s %s   %.0fx the line   (peak %d MiB)\n' "--check, all $(nproc) processors" \
    "$(ms "$all")" "$(calc "$all / $answer")" "$(($(peak_of check-all) / 1024))"
printf '%-46s %s   %.0fx the line\n' "--check, one processor" "$(ms "$one")" \
    "$(calc "$one / $answer")"
printf '%-46s %s   %.0fx the line   (peak %d MiB)\n' "no warnings: --check, all processors" \
    "$(ms "$quiet_all")" "$(calc "$quiet_all / $answer")" "$(($(peak_of quiet-all) / 1024))"
printf '%-46s %s   %.0fx the line\n' "no warnings: --check, one processor" "$(ms "$quiet_one")" \
    "$(calc "$quiet_one / $answer")"
printf '%-46s %s   %.0fx the line (%s)\n' "10 MB: --check, all processors" "$(ms "$small_all")" \
    "$(calc "$small_all / $small_answer")" "$(ms "$small_answer")"
