#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when
# any of them is missing. Sourced by run.sh and test.sh.

kavrun_packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-translations-l10n
    libsqlite3-dev libcurl4-openssl-dev
    shared-mime-info xdg-utils fonts-wqy-zenhei
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xdotool x11-utils python3-xlib openbox
    dpkg-dev desktop-file-utils appstream file man-db
    lintian
)

kavrun_ensure_packages() {
    local missing=()
    local package
    for package in "${kavrun_packages[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    echo "Installing missing packages: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}"
}
