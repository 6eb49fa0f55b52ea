# GoogleTest and GoogleMock for Windows from Debian's googletest package (/usr/src/googletest).
kit_googletest() {
    local build=$sources/googletest-build
    "$root/scripts/windows/deps.sh"
    rm -rf "$build"
    cmake -S /usr/src/googletest -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DOVELIN_WIN_KIT_DIR="$kit" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=OFF >&2
    cmake --build "$build" -j "$jobs" >&2
    cmake --install "$build" >&2
    rm -rf "$build"
}
