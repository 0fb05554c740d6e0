#!/usr/bin/env bash
# The desktop opening hundreds of files with the program at once ("Open with"
# on a selection starts `kavrun FILE` once per file) while its window is up,
# in a real X window: never more than one warning box on screen, no crash,
# every later start handed over; afterwards the window still answers and
# shows the file named last.
set -euo pipefail
program=$1
fixtures=$2
count=${FLOOD:-300}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/x_test_preamble.sh"
x_test_start 151

database="$work/records.edb"
idle='澈岚扩展名助手(Kavrun) 1.2.1 - 开发：砚舟'

# PDFs renamed .jpg: each one, identified, puts up a warning box.
mkdir "$work/files"
for i in $(seq "$count"); do
    ln "$fixtures/document.jpg" "$work/files/invoice-$i.jpg" 2>/dev/null ||
        cp "$fixtures/document.jpg" "$work/files/invoice-$i.jpg"
done
cp "$fixtures/archive.zip" "$work/files/last.zip"

"$program" --database "$database" >"$work/app.log" 2>&1 &
app=$!
window=$(wait_for_window 'Kavrun')
[ -n "$window" ] || { echo "the main window did not appear"; cat "$work/app.log"; exit 1; }

# The flood: every file at once, a batch of starts after another.
(
    failed=0
    for first in $(seq 1 25 "$count"); do
        pids=()
        for i in $(seq "$first" $((first + 24))); do
            [ "$i" -le "$count" ] || break
            "$program" --database "$database" "$work/files/invoice-$i.jpg" >/dev/null 2>&1 &
            pids+=($!)
        done
        for pid in "${pids[@]}"; do wait "$pid" || failed=$((failed + 1)); done
    done
    echo "$failed" >"$work/flood-failed"
) &
flooding=$!
others=$flooding

boxes() { xdotool search --onlyvisible --name '^信息：$' 2>/dev/null || true; }

# Meanwhile: the boxes on screen, answered as they come.
most=0
answered=0
started=$(date +%s)
while kill -0 "$flooding" 2>/dev/null; do
    shown=$(boxes)
    n=$(printf '%s' "$shown" | grep -c . || true)
    [ "$n" -gt "$most" ] && most=$n
    if [ "$n" -gt 1 ]; then
        echo "$n warning boxes on screen at once"
        exit 1
    fi
    if [ "$n" -eq 1 ]; then
        "$here/close_window.py" "$shown"
        answered=$((answered + 1))
    fi
    kill -0 "$app" 2>/dev/null || { echo "the window's program ended"; cat "$work/app.log"; exit 1; }
    if [ $(($(date +%s) - started)) -gt 600 ]; then echo "the flood did not end"; exit 1; fi
    sleep 0.05
done
others=""
failed=$(cat "$work/flood-failed")
took=$(($(date +%s) - started))
echo "$count starts handed over in $took s, $failed failed;" \
    "$answered boxes answered, at most $most on screen"
[ "$failed" -eq 0 ] || { echo "a later start did not hand over"; exit 1; }

# The last file, once the identification under way (and its box) is over.
"$program" --database "$database" "$work/files/last.zip" ||
    { echo "the last start did not hand over"; exit 1; }
shown_last=""
for _ in $(seq 200); do
    shown=$(boxes)
    n=$(printf '%s' "$shown" | grep -c . || true)
    [ "$n" -gt 1 ] && { echo "$n warning boxes on screen at once"; exit 1; }
    [ "$n" -eq 1 ] && { "$here/close_window.py" "$shown"; answered=$((answered + 1)); }
    title=$(xdotool getwindowname "$window")
    if [ "${title%(application/zip)}" != "$title" ]; then
        shown_last=yes
        break
    fi
    sleep 0.05
done
[ -n "$shown_last" ] || { echo "the last file was not shown: $(xdotool getwindowname "$window")"; exit 1; }
echo "the last file shown: $title"
# Replaced while they waited, most files were never identified one by one:
# an identification begins at most once per two-second title status.
[ "$answered" -le $((3 + took / 2)) ] || { echo "$answered boxes for $count files"; exit 1; }

# Still answering: the idle title comes back, a later start is handed over.
back=""
for _ in $(seq 60); do
    [ "$(xdotool getwindowname "$window")" = "$idle" ] && { back=yes; break; }
    sleep 0.1
done
[ -n "$back" ] || { echo "the idle title did not come back"; exit 1; }
timeout 20 "$program" --database "$database" || { echo "a plain start was not handed over"; exit 1; }
[ -z "$(boxes)" ] || { echo "a box came up after the flood"; exit 1; }

"$here/close_window.py" "$window"
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app" 2>/dev/null; then echo "the program did not end"; exit 1; fi
wait "$app" || { echo "exit code $?"; cat "$work/app.log"; exit 1; }
app=""
echo "ok"
