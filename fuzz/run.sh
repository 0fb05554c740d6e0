#!/usr/bin/env bash
# Fuzzes one target, or every target one after the other, with libFuzzer for
# N minutes each (default 5), starting from its committed seed corpus.
#   fuzz/run.sh TARGET|all [MINUTES]
# Builds with clang in build/fuzz. Inputs that reach new code are kept in
# build/fuzz/corpus/TARGET (copy the good ones to fuzz/corpus/TARGET); an input
# that breaks a property or crashes is kept in build/fuzz/crashes/TARGET and
# the script ends with a failure. Replay one with: build/fuzz/fuzz/fuzz_TARGET FILE
set -euo pipefail
cd "$(dirname "$0")/.."

targets=(exchange_text url_parts prompt_measure tag_value gbk text_ops)
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: $0 TARGET|all [MINUTES]   (targets: ${targets[*]})" >&2
    exit 2
fi
if [ "$1" != all ]; then
    if [[ ! " ${targets[*]} " =~ " $1 " ]]; then
        echo "no fuzz target '$1' (targets: ${targets[*]})" >&2
        exit 2
    fi
    targets=("$1")
fi
minutes=${2:-5}
if ! [[ "$minutes" =~ ^[0-9]+$ ]] || [ "$minutes" -eq 0 ]; then
    echo "MINUTES must be a whole number above 0" >&2
    exit 2
fi

# libFuzzer's runtime comes with clang's compiler-rt package.
for package in clang libclang-rt-14-dev; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        echo "fuzzing needs clang and libFuzzer: sudo apt-get install clang libclang-rt-14-dev" >&2
        exit 2
    fi
done

build=build/fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DKAVRUN_FUZZ=ON -DKAVRUN_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS=abort_on_error=1
export LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp":print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=()
for target in "${targets[@]}"; do
    mkdir -p "$build/corpus/$target" "$build/crashes/$target"
    echo "== fuzzing $target for $minutes minute(s)"
    # New inputs go to the first folder; the seeds are only read.
    if ! "$build/fuzz/fuzz_$target" -max_total_time=$((minutes * 60)) -print_final_stats=1 \
        -artifact_prefix="$build/crashes/$target/" \
        "$build/corpus/$target" "fuzz/corpus/$target"; then
        failed+=("$target")
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "properties broken in: ${failed[*]}; inputs kept in $build/crashes/" >&2
    exit 1
fi
echo "no faults found"
