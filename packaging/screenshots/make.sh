#!/usr/bin/env bash
# Remakes the AppStream screenshot of the main window: the real program under
# Xvfb with openbox's frame, on a few records imported with --import, after
# "txt" was typed. The packaging test checks that the metainfo names it.
# Usage: packaging/screenshots/make.sh PROGRAM [OUTPUT.png]
#        (default output: main-window.png beside this script)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "$1")
output=$(realpath -m "${2:-$here/main-window.png}")
tests="$here/../../tests"
# shellcheck source=../../tests/support/x_test_preamble.sh
source "$tests/support/x_test_preamble.sh"
# shellcheck source=../../tests/support/program_copy.sh
source "$tests/support/program_copy.sh"
x_test_start 170
start_window_manager

# Its own folder, so no database beside a build's program is taken.
copied=$(copy_program "$program" "$work/installed")

start_window() {
    (cd "$(dirname "$copied")" && exec ./kavrun >>"$work/app.log" 2>&1) &
    app=$!
    window=$(wait_for_window 'Kavrun')
    [ -n "$window" ] && return 0
    echo "the main window did not appear" >&2
    cat "$work/app.log" >&2
    exit 1
}

close_window() {
    "$tests/window/close_window.py" "$window"
    for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
    wait "$app"
    app=""
}

# The first start makes the database; the records go in from the command line.
start_window
close_window
"$copied" --import "$here/records.txt" --encoding utf-8 >>"$work/app.log" 2>&1 ||
    { cat "$work/app.log" >&2; exit 1; }

start_window
sleep 0.5
start_title=$(xdotool getwindowname "$window")
xdotool windowfocus "$window" 2>/dev/null || true
sleep 0.3
xdotool type --delay 80 'txt'
for _ in $(seq 50); do
    [ "$(xdotool getwindowname "$window")" != "$start_title" ] && break
    sleep 0.1
done
sleep 0.5
"$here/grab_window.py" "$window" "$output"
close_window
echo "$output: $(file -b "$output")"
