#!/usr/bin/env bash
# Program start to the main window shown, with an empty database, under Xvfb:
# the median of several runs, each in a fresh empty folder.
# Usage: bench/startup_time.sh [path to kavrun] [runs]
set -euo pipefail
program=${1:-build/release/src/app/kavrun}
runs=${2:-7}
display=:$((RANDOM % 400 + 500))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
unset QT_QPA_PLATFORM

times=()
for _ in $(seq "$runs"); do
    work=$(mktemp -d)
    cp "$program" "$work/kavrun"
    start=$(date +%s%N)
    (cd "$work" && exec ./kavrun >/dev/null 2>&1) &
    app=$!
    until xdotool search --onlyvisible --name 'Kavrun' >/dev/null 2>&1; do sleep 0.005; done
    end=$(date +%s%N)
    times+=($(((end - start) / 1000000)))
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    rm -rf "$work"
done
sorted=$(printf '%s\n' "${times[@]}" | sort -n)
echo "start to window shown (ms): $(echo $sorted)"
echo "median: $(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p") ms"
