# shellcheck shell=bash
# Sourced by the scripts that run the real program under Xvfb: makes $work, a
# folder of their own that goes at the end, and ends then whatever runs under
# the process ids in $app, $wm, $others (a list) and the X server.
# x_test_start FIRST_DISPLAY_NUMBER then starts the display (X_SCREEN sets its
# screen), keeps Qt on it, and gives the program data and runtime folders in
# $work (data, run), so no user's own files are touched.
source "$(dirname "${BASH_SOURCE[0]}")/x_display.sh"

work=$(mktemp -d)
display=""
xvfb=""
app=""
wm=""
others=""
x_test_cleanup() {
    local pid
    # shellcheck disable=SC2086 # $others is a list of process ids.
    for pid in $others "$app" "$wm" "$xvfb"; do
        if [ -n "$pid" ]; then
            kill "$pid" 2>/dev/null || true
        fi
    done
    # The X server is waited for: one that is still ending keeps answering on
    # its display number, so a test started right after could take it for its
    # own new server and then lose it.
    if [ -n "$xvfb" ]; then
        wait "$xvfb" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap x_test_cleanup EXIT

x_test_start() {
    start_x_display "$work/xvfb.log" "$1"
    unset QT_QPA_PLATFORM
    export XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
}

# Waits for a visible window whose name matches NAME, at most TRIES tenths of
# a second (100); prints its id, or nothing when none came.
wait_for_window() {
    local name=$1 tries=${2:-100} found=""
    for _ in $(seq "$tries"); do
        found=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -n 1 || true)
        [ -n "$found" ] && break
        sleep 0.1
    done
    echo "$found"
}

# Starts openbox on the display and waits until it manages it; its process id
# in $wm. Its own settings and cache stay in $work.
start_window_manager() {
    mkdir -m 0700 "$work/wm-config" "$work/wm-cache"
    XDG_CONFIG_HOME="$work/wm-config" XDG_CACHE_HOME="$work/wm-cache" \
        openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm=$!
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.1
    done
    echo "openbox did not start"
    cat "$work/openbox.log"
    return 1
}
