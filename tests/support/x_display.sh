# Sourced by the tests and benchmarks that need a real X display: starts Xvfb
# on a free display number, exports DISPLAY, and leaves its process id in
# $xvfb for the caller's clean-up. X_SCREEN sets the screen (1024x768x24).
# Usage: start_x_display LOG_FILE [FIRST_DISPLAY_NUMBER]
start_x_display() {
    local log=$1 first=${2:-100} n
    display=""
    for n in $(seq "$first" $((first + 60))); do
        if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
            display=":$n"
            break
        fi
    done
    [ -n "$display" ] || { echo "no free X display" >&2; return 1; }
    Xvfb "$display" -screen 0 "${X_SCREEN:-1024x768x24}" -nolisten tcp >"$log" 2>&1 &
    xvfb=$!
    export DISPLAY=$display
    for _ in $(seq 50); do
        xdpyinfo >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "Xvfb did not start on $display" >&2
    return 1
}
