#!/usr/bin/env bash
# shellcheck disable=SC2317 # the cases are functions called by name (time_NAME)
# Whole-process comparison on generated datafiles (entries drawn from a vocabulary whose words
# follow a Zipf law), all measured side by side in one run: the programs in turn, round after
# round, medians quoted, each run timed from fork to exit. Checks the targets and prints them
# in one table at the end, each with its figure and "ok", "MISSED" or why it was skipped:
#
# - one processor: quazzle-portable answering one 10-word line from a 100 MB datafile,
#   confined to one processor, at most 1.3x `wc -l` on that processor, with the scan that
#   the processor gets by default and with each narrower one that it has (QUAZZLE_SCAN=avx512,
#   avx2);
# - two processors: the same on the last two usable processors, at most 1.0x `wc -l`;
# - start-up: an empty datafile answered in at most 1.5x a C hello-world built with the
#   package's hardening;
# - threads never lose: at 1, 2, 4, 10, 100 MB and 1 GB, the line on all processors takes at
#   most the time on one (with a tolerance for noise, see `thread_tolerance`); the 10 MB line
#   at least 3x faster on all processors than on one where 8 or more are usable, the line
#   itself: each program's time less its start-up on an empty datafile in the same rounds, on
#   all processors and on the one (the start-up, about 0.9 ms, is a third of the whole and the
#   same either way, so the whole program could never be 3x faster);
# - distinct answers: a word that matches 100,000 distinct answers at most 1.25x a word that
#   matches nothing on all processors, 1.5x on one;
# - the earlier ones: all processors at most 0.6x `wc -l`, one processor at least 30x faster
#   than the same program answering word by word, a linear cost per match, under 16 MiB for
#   100,000 matches, and the 10 MB and 1 GB datafiles no slower against `wc -l` than the
#   100 MB one plus the start-up.
#
# Before anything is timed, every scan the processor has, on all processors and on one, must
# give the word-by-word program's replies on the generated datafiles.
#
#   bench/compare.sh [NAME=PROGRAM...]
#       (RUNS=21 REFERENCE_RUNS=5 MEGABYTES=100 BIG_MEGABYTES=1000)
#
# Each NAME=PROGRAM, another build of quazzle-portable (a change to compare, or the same
# program with a fast path taken out), is timed beside it on each of its cases, in the same
# rounds, and the last tables give every case's median for each with the ratio to this build,
# and the peak memory of the cases that take most.
# The processors are those the script may use (taskset -c 0-11 bench/compare.sh gives it twelve);
# the single- and two-processor cases run on the last of them.
# Exits 1 when a target is missed. Takes a few minutes and about 1.6 GB of disk and page
# cache; not part of the test suite.
set -euo pipefail
export LC_ALL=C
unset QUAZZLE_SCAN # each case names its scan, or takes the processor's default

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build-release}
runs=${RUNS:-21}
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
# The datafile sizes at which all processors must not lose to one, in MB.
mapfile -t sizes < <(printf '%s\n' 1 2 4 10 "$megabytes" "$big_megabytes" | sort -n -u)
# All processors may take this much longer than one and still count as not slower: on the
# smaller files both run one thread, and there the same program timed against itself in the
# same rounds (the 1 MB line, 105 times) differed by 0 to 2 % in four runs of five on this
# machine and by 6 % in the fifth, while other work kept every processor busy (each run
# prints its own such figure, "the same program against itself").
thread_tolerance=1.05

echo "Building (Release) in $build ..."
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUAZZLE_TESTS=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-6}" --target quazzle-portable quazzle-portable-reference \
    make_datafile make_flood_datafile time_run >/dev/null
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
for size in "${sizes[@]}"; do make_dir "mb-$size" "$size" 0; done
plain=$work/mb-$megabytes
mkdir "$work/empty" "$work/times" && : >"$work/empty/quazzle.dat"
match_counts=(25000 100000 400000)
for n in "${match_counts[@]}"; do make_dir "matches-$n" "$megabytes" "$n"; done
# 53,000 answers that all match "flood" and all hash alike under the answers' hash from
# before it was keyed: only its replies are checked.
mkdir "$work/flood"
"$build/bench/make_flood_datafile" old-constants 53000 >"$work/flood/quazzle.dat"

calc() { awk "BEGIN { print ($1) }"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
maximum() { sort -g | tail -1; }
time_of() { cut -d' ' -f1 "$work/times/$1" | median; }
peak_of() { cut -d' ' -f2 "$work/times/$1" | maximum; }
processor_time_of() { cut -d' ' -f3 "$work/times/$1" | median; }
ms() { awk -v s="$1" 'BEGIN { printf "%.1f ms", s * 1000 }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f MiB", k / 1024 }'; }
times_x() { printf '%.2fx' "$1"; }

# The processors this script may use, one number a line. Single-processor cases run on the
# last: the first (processor 0) serves most of the machine's own interrupts and housekeeping,
# which made single-processor times on it vary by a fifth from run to run.
usable_processors() {
    awk '/^Cpus_allowed_list/ {
        n = split($2, ranges, ",")
        for (r = 1; r <= n; r++) {
            if (split(ranges[r], ends, "-") == 1) ends[2] = ends[1]
            for (p = ends[1]; p <= ends[2]; p++) print p
        }
    }' /proc/self/status
}
mapfile -t usable < <(usable_processors)
cpu=${usable[-1]}
two=""
if ((${#usable[@]} >= 2)); then two="${usable[-2]},${usable[-1]}"; fi

# The scans of this build and the one the processor gets by default, as the program says
# when QUAZZLE_SCAN names none of them; a scan runs here when naming it draws no complaint.
scan_complaint() { (cd "$work/empty" && QUAZZLE_SCAN=$1 "$portable" </dev/null 2>&1 >/dev/null); }
listing=$(scan_complaint "?")
default_scan=$(sed -n 's/.*; the \([a-z0-9]*\) scan is used$/\1/p' <<<"$listing")
scans_here=()
for scan in $(sed -n 's/.*no such scan (\(.*\)).*/\1/p' <<<"$listing" | tr -d ,); do
    if [[ -z "$(scan_complaint "$scan")" ]]; then scans_here+=("$scan"); fi
done
if [[ -z "$default_scan" || ${#scans_here[@]} -eq 0 ]]; then
    echo "quazzle-portable did not name its scans (QUAZZLE_SCAN=?): $listing" >&2
    exit 1
fi
has_scan() { [[ " ${scans_here[*]} " == *" $1 "* ]]; }
# The single-processor cases: the default scan (case "one"), and each narrower one that the
# target is held to where the processor has it (cases "one-avx512", "one-avx2").
one_scans=("$default_scan")
narrower_scans=()
for scan in avx512 avx2; do
    if [[ "$scan" != "$default_scan" ]]; then narrower_scans+=("$scan"); fi
done
for scan in "${narrower_scans[@]}"; do
    if has_scan "$scan"; then one_scans+=("$scan"); fi
done
scan_case() { if [[ "$1" == "$default_scan" ]]; then echo one; else echo "one-$1"; fi; }

# reply DIR TYPED PROGRAM [CONFINE...]: the program's reply to the line TYPED in DIR, run
# under CONFINE (taskset) if given; QUAZZLE_SCAN from the caller.
reply() {
    local dir=$1 typed=$2 program=$3
    shift 3
    (cd "$dir" && printf '%s\n' "$typed" | "$@" "$program")
}

# The replies must be the word-by-word program's, with every scan, on all processors and on
# one, before anything is timed: the 10-word line on each datafile of up to $megabytes MB,
# the 50-word line on 10 MB, and the matching word on each file of distinct answers and on
# the flooding one.
echo "Checking the replies of every scan (${scans_here[*]}) against word by word ..."
replies=()
for size in "${sizes[@]}"; do
    if ((size <= megabytes)); then replies+=("mb-$size|$line"); fi
done
replies+=("mb-10|$long_line")
for n in "${match_counts[@]}"; do replies+=("matches-$n|everybody"); done
replies+=("flood|flood")
checked=0
for case in "${replies[@]}"; do
    dir=$work/${case%%|*}
    typed=${case#*|}
    expected=$(reply "$dir" "$typed" "$reference")
    for scan in "${scans_here[@]}"; do
        for confine in "" "taskset -c $cpu"; do
            # shellcheck disable=SC2086 # $confine is a command and its arguments, or nothing
            got=$(QUAZZLE_SCAN=$scan reply "$dir" "$typed" "$portable" $confine)
            if [[ "$got" != "$expected" ]]; then
                echo "The $scan scan${confine:+ on processor $cpu} answers \"$typed\" in" \
                    "${case%%|*} otherwise than word by word." >&2
                exit 1
            fi
            checked=$((checked + 1))
        done
    done
done
expected=$(reply "$plain" "$line" "$portable")
for variant in "${variants[@]}"; do
    if [[ "$(reply "$plain" "$line" "${variant#*=}")" != "$expected" ]]; then
        echo "${variant%%=*} answers differently from quazzle-portable." >&2
        exit 1
    fi
done

# run NAME DIR PROGRAM TYPED [--cpu LIST]: runs PROGRAM in DIR with the line TYPED as its
# input, confined to the processors of LIST if given; appends "SECONDS KIB", the wall-clock
# time and the peak resident memory, to the file NAME of the times.
run() {
    local name=$1 dir=$2 program=$3 typed=$4
    shift 4
    printf '%s\n' "$typed" >"$work/typed"
    "$build/bench/time_run" "$@" "$dir" "$work/typed" "$program" >>"$work/times/$name"
}

# run_each NAME DIR TYPED [--cpu LIST]: run with quazzle-portable and with each other build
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

# run_wc NAME DIR [--cpu LIST]: `wc -l` on the datafile, timed the same way.
run_wc() {
    "$build/bench/time_run" "${@:3}" "$2" /dev/null wc -l quazzle.dat >>"$work/times/$1"
}

# The cases, one function each with at most one argument, and their list. `wc -l` is one
# process on one processor. Each case confined to processors is compared with `wc -l`
# confined to the same ones, as on a machine that has only those: on one processor both
# share its caches and its interrupts; on two, `wc -l` takes one of them and leaves the other
# idle, which is all a one-process program can do with them. The cases on all processors are
# compared with `wc -l` left where the system puts it.
time_all() { run_each all "$plain" "$line"; }
time_wc() { run_wc wc "$plain"; }
time_one() { QUAZZLE_SCAN=$1 run_each "$(scan_case "$1")" "$plain" "$line" --cpu "$cpu"; }
time_wc-one() { run_wc wc-one "$plain" --cpu "$cpu"; }
time_two() { run_each two "$plain" "$line" --cpu "$two"; }
time_wc-two() { run_wc wc-two "$plain" --cpu "$two"; }
time_reference() { if ((i < reference_runs)); then run reference "$plain" "$reference" "$line"; fi; }
time_start-up() { run_each start-up "$work/empty" "$line"; }
time_start-up-one() { run_each start-up-one "$work/empty" "$line" --cpu "$cpu"; }
time_hello() { run hello "$work/empty" "$work/hello" "$line"; }
time_everybody() { run_each "everybody-$1" "$work/matches-$1" everybody; }
time_no-match() { run_each "no-match-$1" "$work/matches-$1" "$no_match"; }
time_everybody-one() { run_each "everybody-$1-one" "$work/matches-$1" everybody --cpu "$cpu"; }
time_no-match-one() { run_each "no-match-$1-one" "$work/matches-$1" "$no_match" --cpu "$cpu"; }
time_long-line() { run_each long-line "$plain" "$long_line"; }
time_size() { run_each "mb-$1" "$work/mb-$1" "$line"; }
time_size-one() { run_each "mb-$1-one" "$work/mb-$1" "$line" --cpu "$cpu"; }
time_itself() { run itself "$work/mb-1" "$portable" "$line"; } # the 1 MB case again: its noise
time_wc-size() { run_wc "wc-mb-$1" "$work/mb-$1"; }

cases=(all wc wc-one reference "everybody-one 100000" "no-match-one 100000" long-line)
cases+=("wc-size $big_megabytes")
for scan in "${one_scans[@]}"; do cases+=("one $scan"); done
if [[ -n "$two" ]]; then cases+=(two wc-two); fi
for n in "${match_counts[@]}"; do cases+=("everybody $n" "no-match $n"); done
# The sizes' lines on all processors and on one (at $megabytes MB the cases "all" and "one").
# The cases of a few milliseconds run `short_repeats` times a round: the start of a process
# makes their single times vary by a tenth and more.
short_repeats=5
for size in "${sizes[@]}"; do
    if ((size > 10 && size != megabytes)); then cases+=("size $size" "size-one $size"); fi
done
for ((repeat = 0; repeat < short_repeats; repeat++)); do
    cases+=(start-up start-up-one hello itself "wc-size 10")
    for size in "${sizes[@]}"; do
        if ((size <= 10 && size != megabytes)); then cases+=("size $size" "size-one $size"); fi
    done
done

# in_order_of_round: the cases, one a line, in an order of their own for round `i` (drawn
# with `i` as the seed), so that no case always follows the same one: the case that ran just
# before moved the 1 MB line by up to a sixth.
in_order_of_round() {
    printf '%s\n' "${cases[@]}" | awk -v seed="$i" 'BEGIN { srand(seed) } { print rand() "\t" $0 }' |
        sort -g | cut -f2-
}

echo "Timing: $runs rounds ($reference_runs with the word-by-word program) ..."
for ((i = 0; i < runs; i++)); do
    while read -r -u 3 name argument; do
        "time_$name" ${argument:+"$argument"}
    done 3< <(in_order_of_round)
done

# The targets' table: check GROUP WHAT FIGURE WANTED CONDITION adds a row whose result is
# "ok" when CONDITION (awk) holds and "MISSED" otherwise; check_ratio GROUP WHAT RATIO
# OPERATOR LIMIT one for a ratio; skip GROUP WHAT WANTED REASON one not measured here.
targets=()
missed=0
check() {
    local result=ok
    if (($(calc "$5") == 0)); then
        result=MISSED
        missed=1
    fi
    targets+=("$1|$2|$3|$4|$result")
}
check_ratio() { check "$1" "$2" "$(times_x "$3")" "$4 ${5}x" "$3 $4 $5"; }
skip() { targets+=("$1|$2|-|$3|skipped: $4"); }
figure() { printf '%-48s %s\n' "$1" "$2"; }
# The 10-word line's case, and its median, on a datafile of SIZE MB: all processors, one.
size_case() { if (($1 == megabytes)); then echo all; else echo "mb-$1"; fi; }
size_case_one() { if (($1 == megabytes)); then echo one; else echo "mb-$1-one"; fi; }
on_all() { time_of "$(size_case "$1")"; }
on_one() { time_of "$(size_case_one "$1")"; }

all=$(time_of all)
wc_time=$(time_of wc)
wc_one=$(time_of wc-one)
reference_time=$(time_of reference)
start_up=$(time_of start-up)
start_up_one=$(time_of start-up-one)
hello=$(time_of hello)
all_over_wc=$(calc "$all / $wc_time")

echo
echo "Processor: $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)," \
    "${#usable[@]} usable; scans here: ${scans_here[*]} (default $default_scan)"
echo "Datafile: $(calc "$(wc -c <"$plain/quazzle.dat") / 1000000") MB," \
    "$(wc -l <"$plain/quazzle.dat") entries; line: \"$line\""
echo "Medians of $runs rounds (the cases of up to 10 MB and the start-up $short_repeats times in" \
    "each); one processor: $cpu${two:+, two processors: $two}"
figure "quazzle-portable, all processors" "$(ms "$all")"
for scan in "${one_scans[@]}"; do
    figure "the same on one processor, $scan scan" "$(ms "$(time_of "$(scan_case "$scan")")")"
done
if [[ -n "$two" ]]; then figure "the same on two processors" "$(ms "$(time_of two)")"; fi
figure "the same answering word by word" "$(ms "$reference_time")"
figure "wc -l" "$(ms "$wc_time")"
figure "wc -l on one processor" "$(ms "$wc_one")"
if [[ -n "$two" ]]; then figure "wc -l on two processors" "$(ms "$(time_of wc-two)")"; fi
figure "quazzle-portable on an empty datafile" "$(ms "$start_up")"
figure "the same on one processor" "$(ms "$start_up_one")"
figure "a C hello-world" "$(ms "$hello")"
figure "word by word over all processors" "$(printf '%.1fx' "$(calc "$reference_time / $all")")"

for scan in "${one_scans[@]}"; do
    check_ratio "one processor" "$megabytes MB line over wc -l, $scan scan" \
        "$(calc "$(time_of "$(scan_case "$scan")") / $wc_one")" "<=" 1.3
done
for scan in "${narrower_scans[@]}"; do
    if ! has_scan "$scan"; then
        skip "one processor" "$megabytes MB line over wc -l, $scan scan" "<= 1.3x" \
            "not on this processor"
    fi
done
if [[ -n "$two" ]]; then
    check_ratio "two processors" "$megabytes MB line over wc -l" \
        "$(calc "$(time_of two) / $(time_of wc-two)")" "<=" 1.0
else
    skip "two processors" "$megabytes MB line over wc -l" "<= 1.0x" "one processor usable"
fi
check_ratio start-up "empty datafile over a C hello-world" "$(calc "$start_up / $hello")" "<=" 1.5

echo
echo "The word \"everybody\", matching N distinct answers (plus the $megabytes MB of other entries):"
declare -A match_cost match_ratio match_peak
printf '%-16s %-12s %-16s %-10s %-16s %s\n' N median "no-match word" ratio "extra per match" \
    "peak RSS"
for n in "${match_counts[@]}" 100000-one; do
    t=$(time_of "everybody-$n")
    base=$(time_of "no-match-$n")
    match_cost[$n]=$(calc "($t - $base) / ${n%-one} * 1000000000")
    match_ratio[$n]=$(calc "$t / $base")
    match_peak[$n]=$(peak_of "everybody-$n")
    printf '%-16s %-12s %-16s %-10s %-16s %s\n' "${n/-one/ on one}" "$(ms "$t")" "$(ms "$base")" \
        "$(times_x "${match_ratio[$n]}")" "$(printf '%.0f ns' "${match_cost[$n]}")" \
        "$(mib "${match_peak[$n]}")"
done
check_ratio "distinct answers" "100000 over a word matching none" "${match_ratio[100000]}" "<=" 1.25
check_ratio "distinct answers" "the same on one processor" "${match_ratio[100000-one]}" "<=" 1.5
figure "peak RSS, the 10-word line" "$(mib "$(peak_of all)")"
figure "a 50-word line: median, peak RSS" \
    "$(ms "$(time_of long-line)"), $(mib "$(peak_of long-line)")"

echo
echo "The 10-word line by datafile size, all processors against one (the processor time is"
echo "user and system on all the program's threads):"
printf '%-10s %-12s %-14s %-14s %-12s %s\n' size all "one processor" "all over one" "wc -l" \
    "processor time, all / one"
for size in "${sizes[@]}"; do
    ratio=$(calc "$(on_all "$size") / $(on_one "$size")")
    w=-
    if ((size == megabytes)); then w=$(ms "$wc_time"); fi
    if [[ -e "$work/times/wc-mb-$size" ]]; then w=$(ms "$(time_of "wc-mb-$size")"); fi
    printf '%-10s %-12s %-14s %-14s %-12s %s / %s\n' "$size MB" "$(ms "$(on_all "$size")")" \
        "$(ms "$(on_one "$size")")" "$(times_x "$ratio")" "$w" \
        "$(ms "$(processor_time_of "$(size_case "$size")")")" \
        "$(ms "$(processor_time_of "$(size_case_one "$size")")")"
    check_ratio threads "$size MB line, all processors over one" "$ratio" "<=" "$thread_tolerance"
done
figure "the same program against itself, 1 MB" \
    "$(times_x "$(calc "$(time_of itself) / $(on_all 1)")")"
# The 10 MB line less the start-up of the same processors: the whole program and the line.
line_all=$(calc "$(on_all 10) - $start_up")
line_one=$(calc "$(on_one 10) - $start_up_one")
figure "10 MB, whole program, one processor over all" \
    "$(ms "$(on_one 10)") / $(ms "$(on_all 10)") = $(times_x "$(calc "$(on_one 10) / $(on_all 10)")")"
figure "10 MB less the start-up, one over all" \
    "$(ms "$line_one") / $(ms "$line_all") = $(times_x "$(calc "$line_one / $line_all")")"
if ((${#usable[@]} >= 8)); then
    check_ratio threads "10 MB line less start-up, one over all" \
        "$(calc "$line_one / $line_all")" ">=" 3
else
    skip threads "10 MB line less start-up, one over all" ">= 3x" \
        "${#usable[@]} usable, fewer than 8"
fi

check_ratio earlier "$megabytes MB line, all processors over wc -l" "$all_over_wc" "<=" 0.6
speedup_one=$(calc "$reference_time / $(time_of one)")
check earlier "word by word over one processor" "$(printf '%.1fx' "$speedup_one")" ">= 30x" \
    "$speedup_one >= 30"
# Linear means a flat cost per match. It is compared between 100,000 and 400,000 matches:
# at 25,000 the extra time is a few milliseconds, too close to the machine's noise to divide.
check earlier "cost per match, 400000 over 100000 matches" \
    "$(times_x "$(calc "${match_cost[400000]} / ${match_cost[100000]}")")" "< 2x (linear)" \
    "${match_cost[400000]} < 2 * ${match_cost[100000]}"
check earlier "peak RSS, 100000 matches" "$(mib "${match_peak[100000]}")" "< 16 MiB" \
    "${match_peak[100000]} < 16384"
# Another size may cost more than the 100 MB ratio to `wc -l` only by the program's start-up.
for size in 10 "$big_megabytes"; do
    allowed=$(calc "$all_over_wc * $(time_of "wc-mb-$size") + $start_up")
    check earlier "$size MB line, the $megabytes MB ratio to wc -l" "$(ms "$(on_all "$size")")" \
        "<= $(ms "$allowed")" "$(on_all "$size") <= $allowed"
done

# The other builds beside this one, case by case.
if ((${#variants[@]} > 0)); then
    echo
    printf '%-22s %-12s' case quazzle-portable
    for variant in "${variants[@]}"; do printf ' %-22s' "${variant%%=*}"; done
    echo
    cases=(all)
    for scan in "${one_scans[@]}"; do cases+=("$(scan_case "$scan")"); done
    if [[ -n "$two" ]]; then cases+=(two); fi
    cases+=(start-up start-up-one)
    for n in "${match_counts[@]}" 100000-one; do cases+=("everybody-$n" "no-match-$n"); done
    cases+=(long-line)
    for size in "${sizes[@]}"; do
        if ((size != megabytes)); then cases+=("mb-$size" "mb-$size-one"); fi
    done
    for name in "${cases[@]}"; do
        t=$(time_of "$name")
        printf '%-22s %-12s' "$name" "$(ms "$t")"
        for variant in "${variants[@]}"; do
            v=$(time_of "$name:${variant%%=*}")
            printf ' %-22s' "$(ms "$v") ($(times_x "$(calc "$v / $t")"))"
        done
        echo
    done
    printf '%-22s %-12s' "peak RSS" quazzle-portable
    for variant in "${variants[@]}"; do printf ' %-22s' "${variant%%=*}"; done
    echo
    for name in all everybody-100000 everybody-400000 long-line; do
        printf '%-22s %-12s' "$name" "$(mib "$(peak_of "$name")")"
        for variant in "${variants[@]}"; do
            printf ' %-22s' "$(mib "$(peak_of "$name:${variant%%=*}")")"
        done
        echo
    done
fi

echo
echo "Replies: $checked runs ($((${#replies[@]})) lines and datafiles, scans ${scans_here[*]}," \
    "all processors and one) gave the word-by-word program's, before the timing."
printf '%-16s %-46s %-10s %-14s %s\n' target "" figure wanted result
for row in "${targets[@]}"; do
    IFS='|' read -r group what figure wanted result <<<"$row"
    printf '%-16s %-46s %-10s %-14s %s\n' "$group" "$what" "$figure" "$wanted" "$result"
done
exit "$missed"
