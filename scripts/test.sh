#!/usr/bin/env bash
# Builds everything and runs every test through ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${OVELIN_BUILD_DIR:-$root/build}
"$root/scripts/build.sh" -DOVELIN_WERROR=ON
cd "$build"
if ! QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" "$@"; then
    # The failures once more, one at a time, with the machine's facts they may depend on, so the
    # end of a long log says why.
    echo "== failed tests, run again one at a time"
    uname -a; env | grep -E '^(DISPLAY|WAYLAND|DBUS|XDG|QT_|LANG|LC_)' || true
    QT_QPA_PLATFORM=offscreen ctest --rerun-failed --output-on-failure -j 1 2>&1 | tail -n 400 || true
    exit 1
fi
