#!/usr/bin/env bash
# Builds the Debian package: a Release build of the program without tests or benchmarks, its
# files stripped, packed by CPack as ovelin-store_VERSION-RELEASE_ARCH.deb into DIR (default:
# build-package/). Install it with: sudo apt-get install ./ovelin-store_*.deb
# Usage: scripts/package.sh [DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${OVELIN_PACKAGE_BUILD_DIR:-$root/build-package}
out=${1:-$build}
"$root/scripts/deps.sh"
launcher=()
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR=$root
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# Release at -O2, the level Debian builds its packages with.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DOVELIN_BUILD_TESTS=OFF -DOVELIN_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"
# dpkg-shlibdeps finds the libraries the program links; CPack adds the fixed dependencies.
rm -rf "$build/packages"
cpack --config "$build/CPackConfig.cmake" -B "$build/packages" >/dev/null
mkdir -p "$out"
for deb in "$build"/packages/*.deb; do
    cp "$deb" "$out/"
    echo "$out/$(basename "$deb")"
done
