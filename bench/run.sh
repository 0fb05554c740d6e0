#!/usr/bin/env bash
# Runs every benchmark beside its floor, in the same run, and prints one table
# of ratios (design.md, Performance). Each kavrun measurement alternates with
# its floor's, so load on the machine falls on both alike.
#
# Usage: bench/run.sh [build folder] [sizes...]      (default: build/release 100000 1000000)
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
[ ${#sizes[@]} -gt 0 ] || sizes=(100000 1000000)
bench="$build/bench"
program="$build/src/app/kavrun"
for tool in "$bench/kavrun_bench_ratio" "$bench/kavrun_bench_import_once" \
            "$bench/kavrun_bench_floor_window" "$program"; do
    [ -x "$tool" ] || { echo "missing $tool: build with the benchmarks first" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb=""
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

source "$here/../tests/support/x_display.sh"
X_SCREEN=1280x1024x24 start_x_display /dev/null 140
unset QT_QPA_PLATFORM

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

    # Import: time and peak memory, each run on a fresh copy of the records.
    : >"$work/import-kavrun" && : >"$work/import-floor"
    for _ in $(seq "$import_runs"); do
        for side in floor kavrun; do
            rm -rf "$work/import" && cp -r "$base" "$work/import"
            "$bench/kavrun_bench_import_once" "$side" "$work/import" >>"$work/import-$side"
        done
    done
    echo "import $size $(cut -d' ' -f1 "$work/import-kavrun" | median) $(cut -d' ' -f1 "$work/import-floor" | median) s" >>"$results"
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
             "BM_ExportExchange": ("export-exchange", "BM_ExportFloor"),
             "BM_ExportReadable": ("export-readable", "BM_ExportFloor")}
    if name in pairs:
        work, floor = pairs[name]
        print(work, size, real, rows[(floor, size)][0], unit)
EOF

targets="start 1.3
import 2.0
import-memory 1.5
lookup 1.5
export-exchange 1.2
export-readable 1.2"
echo
printf '%-16s %9s %12s %12s %7s %7s\n' work records kavrun floor ratio target
while read -r work size mine floor unit; do
    target=$(echo "$targets" | awk -v w="$work" '$1 == w { print $2 }')
    ratio=$(awk -v a="$mine" -v b="$floor" 'BEGIN { printf "%.2f", a / b }')
    verdict=$(awk -v r="$ratio" -v t="$target" 'BEGIN { print (r <= t) ? "ok" : "OVER" }')
    printf '%-16s %9s %12s %12s %6sx %6sx %s\n' "$work" "$size" "$mine $unit" "$floor $unit" \
        "$ratio" "$target" "$verdict"
done <"$results"
