#!/usr/bin/env bash
# Configures and builds everything into build/ (or $OVELIN_BUILD_DIR).
# Extra arguments go to CMake's configure step (for example -DOVELIN_WERROR=ON).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${OVELIN_BUILD_DIR:-$root/build}
"$root/scripts/deps.sh"
launcher=()
if command -v ccache >/dev/null; then
    # Paths relative to the tree, so that several checkouts share one cache.
    export CCACHE_BASEDIR=$root
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"
