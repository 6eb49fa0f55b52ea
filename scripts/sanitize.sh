#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (clang) into
# build-sanitize/ (or $OVELIN_SANITIZE_BUILD_DIR), the fuzz targets included, and runs every test
# there. Any sanitizer finding fails its test; leak reports from the system libraries named in
# tests/sanitizer/lsan.supp are not counted. With --build-only nothing is run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${OVELIN_SANITIZE_BUILD_DIR:-$root/build-sanitize}
OVELIN_BUILD_DIR=$build "$root/scripts/build.sh" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
    -DOVELIN_SANITIZE=ON -DOVELIN_FUZZ=ON -DOVELIN_BUILD_BENCH=OFF -DOVELIN_WERROR=ON
[ "${1:-}" = "--build-only" ] && exit 0
source "$root/scripts/sanitizer-env.sh"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" "$@"
