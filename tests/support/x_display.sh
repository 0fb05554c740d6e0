# Sourced by the tests and benchmarks that need a real X display: starts Xvfb
# on a free display number, exports DISPLAY, and leaves its process id in
# $xvfb for the caller's clean-up. X_SCREEN sets the screen (1024x768x24).
# A number whose files look free may still be taken (a server of another
# namespace, one just ending): then our Xvfb ends at once, and the next
# number is tried, so no test talks to a server that is not its own.
# Usage: start_x_display LOG_FILE [FIRST_DISPLAY_NUMBER]
start_x_display() {
    local log=$1 first=${2:-100} n
    for n in $(seq "$first" $((first + 60))); do
        if [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; then
            continue
        fi
        display=":$n"
        # -noreset: the server otherwise resets when its last client goes, and
        # refuses connections meanwhile, so a program started right after
        # another one ended could not open its window.
        Xvfb "$display" -screen 0 "${X_SCREEN:-1024x768x24}" -nolisten tcp -noreset \
            >"$log" 2>&1 &
        xvfb=$!
        export DISPLAY=$display
        for _ in $(seq 50); do
            kill -0 "$xvfb" 2>/dev/null || break
            if xdpyinfo >/dev/null 2>&1; then
                # Still ours a moment later, not a server that was there already.
                sleep 0.2
                kill -0 "$xvfb" 2>/dev/null && return 0
                break
            fi
            sleep 0.1
        done
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    done
    echo "no X display could be started" >&2
    return 1
}
