#!/usr/bin/env bash
# Installs what is missing, builds the program (only the program: ./test.sh builds
# the tests and benchmarks), and starts it with the arguments given.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/ensure-packages.sh
kavrun_ensure_packages

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release -j "$(nproc)" --target kavrun
exec build/release/bin/kavrun "$@"
