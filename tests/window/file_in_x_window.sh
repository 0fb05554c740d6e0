#!/usr/bin/env bash
# `kavrun FILE` as a file manager's "Open with" starts it, in a real X window:
# a PDF renamed .jpg shows its true type in the title and is warned about;
# after two seconds the idle title is back.
set -euo pipefail
program=$1
fixtures=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/x_test_preamble.sh"
x_test_start 131

cp "$fixtures/document.jpg" "$work/invoice.jpg"
cd "$work"
"$program" --database "$work/records.edb" invoice.jpg >"$work/app.log" 2>&1 &
app=$!

# The title tells the content while the warning box is up (a generous bound:
# a machine busy with other builds may start the program slowly).
window=$(wait_for_window 'application/pdf' 300)
[ -n "$window" ] || { echo "no title with the content"; cat "$work/app.log"; exit 1; }
title=$(xdotool getwindowname "$window")
echo "title: $title"
[ "$title" = "文件内容：PDF 文档 (application/pdf)" ] || { echo "unexpected title"; exit 1; }

box=$(wait_for_window '^信息：$' 50)
[ -n "$box" ] || { echo "no warning box"; exit 1; }
echo "warning box shown"
"$here/close_window.py" "$box"

# Two seconds after the box is gone, the idle title.
idle=""
for _ in $(seq 60); do
    title=$(xdotool getwindowname "$window")
    if [ "$title" = "澈岚扩展名助手(Kavrun) 1.2.1 - 开发：砚舟" ]; then idle=yes; break; fi
    sleep 0.1
done
[ -n "$idle" ] || { echo "the idle title did not come back: $title"; exit 1; }
echo "idle title back"

"$here/close_window.py" "$window"
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app" 2>/dev/null; then echo "the program did not end"; exit 1; fi
wait "$app" || { echo "exit code $?"; exit 1; }
app=""
[ -f "$work/records.edb" ] || { echo "the database named was not created"; exit 1; }
echo "ok"
