#!/usr/bin/env bash
# The real program started as from a container or an SSH session: LANG names
# a locale that is not installed, and a D-Bus session is there (with the
# accessibility bus a desktop starts, when it is installed). The window must
# come up as it always does; a start that waits on something for many
# seconds fails here. The bound is generous (8 s against the usual fraction
# of a second) and far below such a wait.
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/x_test_preamble.sh"
source "$here/../support/program_copy.sh"

command -v dbus-run-session >/dev/null || { echo "dbus-run-session is missing"; exit 1; }
x_test_start 110

copy_program "$program" "$work/installed" >/dev/null
unset LC_ALL LC_CTYPE LC_MESSAGES

# Runs inside the D-Bus session: one start per locale, each ended once its
# window is there.
cat >"$work/starts.sh" <<'INNER'
#!/usr/bin/env bash
set -u
work=$1
shift
launcher=/usr/libexec/at-spi-bus-launcher
if [ -x "$launcher" ]; then
    "$launcher" --launch-immediately >/dev/null 2>&1 &
    bus=$!
fi
status=0
for locale in "$@"; do
    LANG=$locale XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" \
        "$work/installed/bin/kavrun" >"$work/app-$locale.log" 2>&1 &
    app=$!
    window=""
    for _ in $(seq 80); do
        window=$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | head -n 1 || true)
        [ -n "$window" ] && break
        sleep 0.1
    done
    if [ -n "$window" ]; then
        echo "LANG=$locale: the window is there"
    else
        echo "LANG=$locale: no window within 8 s"
        cat "$work/app-$locale.log"
        status=1
    fi
    kill "$app" 2>/dev/null
    wait "$app" 2>/dev/null
done
[ -n "${bus:-}" ] && kill "$bus" 2>/dev/null
exit $status
INNER
chmod +x "$work/starts.sh"

# Locales that are surely not installed here.
missing=()
for locale in zh_CN.UTF-8 en_US.UTF-8; do
    normal=$(echo "$locale" | tr 'A-Z' 'a-z' | sed 's/utf-8/utf8/')
    locale -a 2>/dev/null | tr 'A-Z' 'a-z' | grep -qx "$normal" || missing+=("$locale")
done
[ ${#missing[@]} -gt 0 ] || missing=(xx_XX.UTF-8)
dbus-run-session -- "$work/starts.sh" "$work" "${missing[@]}" 2> >(grep -v 'fd limit' >&2)
