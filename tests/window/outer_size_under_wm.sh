#!/usr/bin/env bash
# The designed outer sizes under a real window manager: starts the real program
# ten times under Xvfb with openbox and checks every time that the main window's
# frame is 517 x 343 and the text input dialog's (opened with the import
# button) 484 x 342, both centred on the work area, and that the dialog has the
# program's icon. Each start gets its own data and runtime folders, so no user
# data is touched and the one-copy lock of one start does not meet another's.
set -euo pipefail
program=$1
starts=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/x_test_preamble.sh"
source "$here/../support/program_copy.sh"
x_test_start 140
start_window_manager

copied=$(copy_program "$program" "$work/installed")

# The window's frame must come to be the given outer size, centred on the work
# area, and stay so.
check_outer() {
    local window=$1 width=$2 height=$3 what=$4 frame=""
    for _ in $(seq 30); do
        frame=$("$here/window_frame.py" "$window")
        if frame_is "$frame" "$width" "$height"; then
            sleep 0.3
            frame=$("$here/window_frame.py" "$window")
            frame_is "$frame" "$width" "$height" && { echo "$what: $frame"; return 0; }
        fi
        sleep 0.1
    done
    echo "$what: frame x y width height, work area x y width height = $frame;" \
        "wanted $width x $height, centred"
    return 1
}

frame_is() {
    local x y w h ax ay aw ah
    read -r x y w h ax ay aw ah <<<"$1"
    [ "$w" -eq "$2" ] && [ "$h" -eq "$3" ] || return 1
    # Centred: an odd leftover may be split either way.
    local dx=$((2 * (x - ax) - (aw - w))) dy=$((2 * (y - ay) - (ah - h)))
    [ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ]
}

failures=0
for run in $(seq "$starts"); do
    folder="$work/start-$run"
    mkdir -m 0700 "$folder" "$folder/data" "$folder/runtime"
    (cd "$(dirname "$copied")" && XDG_DATA_HOME="$folder/data" XDG_RUNTIME_DIR="$folder/runtime" \
        exec ./kavrun >"$folder/app.log" 2>&1) &
    app=$!
    window=$(wait_for_window 'Kavrun')
    [ -n "$window" ] || { echo "start $run: the main window did not appear"; cat "$folder/app.log"; exit 1; }
    check_outer "$window" 517 343 "start $run, main window" || failures=$((failures + 1))

    # The import button (222, 8; 64 x 24) opens the text input dialog.
    xdotool mousemove --window "$window" 254 20 click 1
    dialog=$(wait_for_window '导入扩展名数据')
    [ -n "$dialog" ] || { echo "start $run: the input dialog did not appear"; cat "$folder/app.log"; exit 1; }
    check_outer "$dialog" 484 342 "start $run, input dialog" || failures=$((failures + 1))
    # The program's icon, not the desktop's generic one.
    xprop -id "$dialog" -notype 32c _NET_WM_ICON | grep -q '^_NET_WM_ICON = [1-9]' ||
        { echo "start $run: the input dialog has no icon"; failures=$((failures + 1)); }

    # Unchanged text: the dialog closes without a question, the import ends.
    "$here/close_window.py" "$dialog"
    for _ in $(seq 50); do
        xdotool search --onlyvisible --name '导入扩展名数据' >/dev/null 2>&1 || break
        sleep 0.1
    done
    "$here/close_window.py" "$window"
    for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$app" 2>/dev/null; then echo "start $run: the program did not end"; exit 1; fi
    wait "$app" || { echo "start $run: exit code $?"; exit 1; }
    app=""
done
[ "$failures" -eq 0 ] || { echo "$failures of $((2 * starts)) windows were not as designed"; exit 1; }
echo "ok"
