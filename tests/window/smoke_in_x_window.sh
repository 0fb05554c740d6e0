#!/usr/bin/env bash
# The real program in a real X window: start it in an empty folder under Xvfb,
# type an extension, read the window title, close the window, and check that
# the database file was created in the user's data folder, not beside the
# program.
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/x_test_preamble.sh"
source "$here/../support/program_copy.sh"
x_test_start 90

copied=$(copy_program "$program" "$work/installed")
cd "$(dirname "$copied")"
./kavrun >"$work/app.log" 2>&1 &
app=$!

window=$(wait_for_window 'Kavrun')
[ -n "$window" ] || { echo "the main window did not appear"; cat "$work/app.log"; exit 1; }

length_in_title() {
    xdotool getwindowname "$window" | sed -n 's/.*当前长度：\([0-9]*\)(最大允许长度为 512 字节)$/\1/p'
}
sleep 0.5
help_length=$(length_in_title)
echo "title length at start: $help_length"
[ -n "$help_length" ] || { echo "no length title at start"; exit 1; }
xdotool windowfocus "$window" 2>/dev/null || true
sleep 0.3
xdotool type --delay 50 'doc'
sleep 0.5
typed_length=$(length_in_title)
echo "title length after typing doc: $typed_length"
# "doc" is not stored: the preface and the desktop's description, far shorter
# than the help text.
[ -n "$typed_length" ] && [ "$typed_length" -lt "$help_length" ] || { echo "title did not follow"; exit 1; }

"$here/close_window.py" "$window"
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app" 2>/dev/null; then echo "the program did not end"; exit 1; fi
wait "$app" || { echo "exit code $?"; exit 1; }
app=""
[ -f "$work/data/kavrun/澈岚扩展名查询.edb" ] || { echo "no database file"; ls -laR "$work"; exit 1; }
[ ! -e "$(dirname "$copied")/澈岚扩展名查询.edb" ] || { echo "a database file beside the program"; exit 1; }
echo "ok"
