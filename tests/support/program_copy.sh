# shellcheck shell=bash
# Sourced by the scripts that run a copy of the real program in a folder of
# its own. The program loads its window module from a fixed place relative to
# itself (the build folder has the installed layout), so a copy takes the
# module along to the same relative place.

# The window module beside PROGRAM as the build or the installation lays it
# out (lib/kavrun/modules or lib/<triplet>/kavrun/modules next to bin).
program_module() {
    local module
    for module in "$(dirname "$1")"/../lib/kavrun/modules/libkavrun_window.so \
                  "$(dirname "$1")"/../lib/*/kavrun/modules/libkavrun_window.so; do
        [ -f "$module" ] && { realpath "$module"; return 0; }
    done
    echo "no window module beside $1" >&2
    return 1
}

# copy_program PROGRAM FOLDER: FOLDER/bin/kavrun and its module; prints the
# copy's path.
copy_program() {
    local program module relative
    program=$(realpath "$1")
    module=$(program_module "$program") || return 1
    relative=$(realpath --relative-to="$(dirname "$program")" "$module")
    mkdir -p "$2/bin"
    cp "$program" "$2/bin/kavrun"
    mkdir -p "$(dirname "$(realpath -m "$2/bin/$relative")")"
    cp "$module" "$(realpath -m "$2/bin/$relative")"
    echo "$2/bin/kavrun"
}
