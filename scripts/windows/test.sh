#!/usr/bin/env bash
# The Windows build of the layers without Qt (and with Qt when the kit has it), cross-built into
# build-win/ ($OVELIN_WIN_BUILD_DIR) and tested under Wine through ctest. Prints how long each
# step took. Extra arguments go to ctest (for example -R platform_win). OVELIN_WIN_QT_FREE=1 builds
# and tests only the layers without Qt.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${OVELIN_WIN_BUILD_DIR:-$root/build-win}
started=$(date +%s)
step() { echo "== $1 ($(( $(date +%s) - started )) s so far)"; }

step "packages"
"$root/scripts/windows/deps.sh"
step "kit"
"$root/scripts/windows/kit.sh"
kit=${OVELIN_WIN_KIT_DIR:-$HOME/.cache/ovelin-win-kit}

step "configure"
launcher=()
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR=$root
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DOVELIN_WIN_KIT_DIR="$kit" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOVELIN_WERROR=ON "${launcher[@]}" \
    ${OVELIN_WIN_QT_FREE:+-DOVELIN_WIN_QT_FREE=ON} >/dev/null
build_started=$(date +%s)
step "build"
cmake --build "$build" -j "${OVELIN_WIN_JOBS:-2}"
build_seconds=$(( $(date +%s) - build_started ))

step "tests under Wine"
tests_started=$(date +%s)
status=0
(cd "$build" && ctest --output-on-failure -j "${OVELIN_WIN_TEST_JOBS:-2}" "$@") || status=$?
echo "Windows: cross build ${build_seconds} s, tests under Wine $(( $(date +%s) - tests_started )) s," \
     "all $(( $(date +%s) - started )) s"
exit $status
