#!/usr/bin/env bash
# The executable and its window module: a command (--version, --lookup) runs
# without loading Qt Gui or Widgets or the module; the window loads them from
# the module's fixed place beside the real executable (through a symbolic
# link too), never from the working folder; a program without its module
# says so in a message and ends with status 5 while its commands still work.
# Usage: window_module_test.sh PROGRAM
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/program_copy.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run" XDG_DATA_HOME="$work/data" QT_QPA_PLATFORM=offscreen
unset LD_PRELOAD LD_LIBRARY_PATH
faults=0
fault() {
    echo "FAULT: $*" >&2
    faults=$((faults + 1))
}

# What the dynamic linker opens for one run of the program.
loaded() {
    LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld" "$@" >/dev/null 2>&1 || true
    cat "$work"/ld.* 2>/dev/null | grep -o 'file=[^ ]*' | sort -u
    rm -f "$work"/ld.*
}
gui='libQt6(Gui|Widgets)|libkavrun_window'

needed=$(readelf -d "$program")
if grep -Eq 'NEEDED.*libQt6(Gui|Widgets)' <<<"$needed"; then
    fault "the program links Qt Gui or Widgets: $(grep NEEDED <<<"$needed")"
fi
for command in "--version" "--lookup txt --database $work/records.edb" "--help"; do
    # shellcheck disable=SC2086 # the command's words
    opened=$(loaded "$program" $command)
    [ -n "$opened" ] || fault "LD_DEBUG showed nothing for $command"
    if grep -Eq "$gui" <<<"$opened"; then
        fault "kavrun $command loaded: $(grep -E "$gui" <<<"$opened" | tr '\n' ' ')"
    fi
done

# The window from a copy in the installed layout, through a symbolic link
# elsewhere: it runs (ended by the timeout) with the module and Qt Widgets.
copied=$(copy_program "$program" "$work/installed")
mkdir "$work/elsewhere"
ln -s "$copied" "$work/elsewhere/kavrun"
opened=$(loaded timeout 5 "$work/elsewhere/kavrun" --database "$work/window.edb")
grep -q "file=$(dirname "$(program_module "$copied")")/libkavrun_window.so" <<<"$opened" ||
    fault "the window did not load its module beside the real program: $opened"
grep -q 'libQt6Widgets' <<<"$opened" || fault "the window did not load Qt Widgets"
status=0
timeout 5 "$work/elsewhere/kavrun" --database "$work/window.edb" >"$work/window.log" 2>&1 || status=$?
[ "$status" -eq 124 ] || fault "the window ended by itself (status $status): $(cat "$work/window.log")"

# A copy without its module, started from a folder where a module lies in
# the same relative place: that one is not taken.
mkdir -p "$work/alone/bin"
cp "$program" "$work/alone/bin/kavrun"
copy_program "$program" "$work/decoy" >/dev/null
status=0
(cd "$work/decoy/bin" && exec "$work/alone/bin/kavrun" --database "$work/window.edb") \
    >"$work/alone.out" 2>"$work/alone.err" || status=$?
[ "$status" -eq 5 ] || fault "a program without its module ended with status $status, not 5"
grep -q '^kavrun: 无法载入程序的窗口部分' "$work/alone.err" ||
    fault "no message for the missing module: $(cat "$work/alone.err")"
grep -q "$work/alone/" "$work/alone.err" || fault "the message does not name where the module belongs"
"$work/alone/bin/kavrun" --version | grep -q '^kavrun ' || fault "--version needs the module"

if [ "$faults" -ne 0 ]; then
    exit 1
fi
echo "commands without the window's libraries; the window from its module beside the program"
