#!/usr/bin/env bash
# Runs every benchmark beside its floor, in the same run, and prints one table
# of ratios (design.md, Performance). Each kavrun measurement alternates with
# its floor's, so load on the machine falls on both alike.
#
# Usage: bench/run.sh [build folder] [sizes...]
#        (default: build/release 10000 100000 1000000)
# Needs the benchmarks built (cmake --build build/release) and Xvfb.
# START_RUNS and IMPORT_RUNS set how many times each side runs (15 and 5): on a
# shared machine fewer runs let one slow moment move a median.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build/release}
shift || true
sizes=("$@")
start_runs=${START_RUNS:-15}
import_runs=${IMPORT_RUNS:-5}
[ ${#sizes[@]} -gt 0 ] || sizes=(10000 100000 1000000)
bench="$build/bench"
program="$build/bin/kavrun"
for tool in "$bench/kavrun_bench_ratio" "$bench/kavrun_bench_import_once" \
            "$bench/kavrun_bench_floor_window" "$bench/kavrun_bench_lookup_floor" \
            "$bench/kavrun_bench_numbers" "$program"; do
    [ -x "$tool" ] || { echo "missing $tool: build with the benchmarks first" >&2; exit 1; }
done

source "$here/../tests/support/x_test_preamble.sh"
X_SCREEN=1280x1024x24 x_test_start 140

results="$work/results.txt"
: >"$results"
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for size in "${sizes[@]}"; do
    echo "== $size records: fixtures" >&2
    base="$work/base-$size"
    "$bench/kavrun_bench_import_once" prepare "$base" "$size"

    # Start to the window mapped: the program with a current index, against
    # the minimal window; alternating.
    data="$work/data-$size"
    mkdir -p "$data/kavrun" "$work/run-$size"
    chmod 700 "$work/run-$size"
    cp "$base/bench.edb" "$data/kavrun/澈岚扩展名查询.edb"
    cp "$base/澈岚.ENX" "$data/kavrun/澈岚.ENX"
    : >"$work/start-kavrun" && : >"$work/start-floor"
    for _ in $(seq "$start_runs"); do
        "$here/window_time.py" 1 -- "$bench/kavrun_bench_floor_window" >>"$work/start-floor"
        XDG_DATA_HOME="$data" XDG_RUNTIME_DIR="$work/run-$size" \
            "$here/window_time.py" 1 -- "$program" >>"$work/start-kavrun"
    done
    echo "start $size $(median <"$work/start-kavrun") $(median <"$work/start-floor") ms" >>"$results"

    # `kavrun --lookup` as a process against a Qt Core program that opens
    # SQLite and runs one point query on the same files; alternating.
    : >"$work/lookup-kavrun" && : >"$work/lookup-floor"
    key=$(printf 'e%d' $((size / 3 + 1)))
    upper=$(printf 'E%d' $((size / 3 + 1)))
    for _ in $(seq "$start_runs"); do
        t0=$(date +%s%N)
        "$bench/kavrun_bench_lookup_floor" "$base/bench.edb" "$base/澈岚.ENX" "$upper" >/dev/null
        t1=$(date +%s%N)
        XDG_DATA_HOME="$data" XDG_RUNTIME_DIR="$work/run-$size" \
            "$program" --database "$base/bench.edb" --lookup "$key" >/dev/null
        t2=$(date +%s%N)
        echo "scale=2; ($t1 - $t0) / 1000000" | bc >>"$work/lookup-floor"
        echo "scale=2; ($t2 - $t1) / 1000000" | bc >>"$work/lookup-kavrun"
    done
    echo "lookup-process $size $(median <"$work/lookup-kavrun") $(median <"$work/lookup-floor") ms" >>"$results"

    # The first lookup after open, the search after one change, one delete.
    rm -rf "$work/numbers" && cp -r "$base" "$work/numbers"
    "$bench/kavrun_bench_numbers" "$work/numbers" "$size" |
        while read -r work_name n ms; do echo "$work_name $n $ms - ms"; done >>"$results"

    # Import: time and peak memory, each run on a fresh copy of the records,
    # beside the fair floor (the same change to the same files) and the
    # append-only floor (a lower bound).
    : >"$work/import-kavrun" && : >"$work/import-floor" && : >"$work/import-fair"
    for _ in $(seq "$import_runs"); do
        for side in floor fair kavrun; do
            rm -rf "$work/import" && cp -r "$base" "$work/import"
            "$bench/kavrun_bench_import_once" "$side" "$work/import" >>"$work/import-$side"
        done
    done
    echo "import $size $(cut -d' ' -f1 "$work/import-kavrun" | median) $(cut -d' ' -f1 "$work/import-fair" | median) s" >>"$results"
    echo "import-append-only $size $(cut -d' ' -f1 "$work/import-kavrun" | median) $(cut -d' ' -f1 "$work/import-floor" | median) s" >>"$results"
    echo "import-memory $size $(cut -d' ' -f2 "$work/import-kavrun" | median) $(cut -d' ' -f2 "$work/import-floor" | median) MB" >>"$results"
    rm -rf "$base" "$data" "$work/import"
done

echo "== lookup and export" >&2
filter=$(printf '/%s|' "${sizes[@]}")
"$bench/kavrun_bench_ratio" --benchmark_filter="(${filter%|})\$|(${filter%|})/" \
    --benchmark_format=csv 2>/dev/null >"$work/ratio.csv" || true
/usr/bin/python3 - "$work/ratio.csv" >>"$results" <<'EOF'
import csv, sys
rows = {}
for row in csv.reader(open(sys.argv[1])):
    if len(row) < 4 or not row[0].endswith("_median"):
        continue
    name, size = row[0].split("/")[0], row[0].split("/")[1]
    rows[(name, size)] = (float(row[2]), row[4] if len(row) > 4 else "")
for (name, size), (real, unit) in sorted(rows.items()):
    pairs = {"BM_Lookup": ("lookup", "BM_LookupFloor"),
             "BM_LookupSameFilesFloor": ("same-files-query", "BM_LookupFloor"),
             "BM_ExportExchange": ("export-exchange", "BM_ExportFloor"),
             "BM_ExportReadable": ("export-readable", "BM_ExportFloor")}
    if name in pairs:
        work, floor = pairs[name]
        print(work, size, real, rows[(floor, size)][0], unit)
EOF

targets="start 1.3
import 1.3
import-append-only -
import-memory 1.5
lookup-process 1.5
first-lookup 2ms
search-update 10ms
delete flat
lookup 1.3
same-files-query -
export-exchange 1.2
export-readable 1.2"
echo
printf '%-18s %9s %12s %12s %7s %7s\n' work records kavrun floor ratio target
while read -r work size mine floor unit; do
    target=$(echo "$targets" | awk -v w="$work" '$1 == w { print $2 }')
    if [ "$floor" = "-" ]; then
        # No floor: a bound in milliseconds, or flat in the records.
        limit=${target%ms}
        verdict=$(awk -v m="$mine" -v l="$limit" 'BEGIN { if (l ~ /^[0-9.]+$/) print (m <= l) ? "ok" : "OVER"; else print "see sizes" }')
        printf '%-18s %9s %12s %12s %7s %7s %s\n' "$work" "$size" "$mine $unit" "-" "-" "$target" "$verdict"
        continue
    fi
    ratio=$(awk -v a="$mine" -v b="$floor" 'BEGIN { printf "%.2f", a / b }')
    verdict=$(awk -v r="$ratio" -v t="$target" 'BEGIN { if (t == "-") print "bound"; else print (r <= t) ? "ok" : "OVER" }')
    printf '%-18s %9s %12s %12s %6sx %6sx %s\n' "$work" "$size" "$mine $unit" "$floor $unit" \
        "$ratio" "$target" "$verdict"
done <"$results"
