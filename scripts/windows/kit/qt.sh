# Qt 6.4.2 for x86_64 Windows from Debian's qt6-base, into <kit>/qt6-win: shared DLLs (the
# program ships them beside itself), Release; Core, Gui, Widgets, Test, the windows platform
# plugin and the windowsvista style. No Network, DBus, SQL, Xml, Concurrent, PrintSupport,
# OpenGL, Vulkan, ICU. The host tools (moc, rcc, uic) are Debian's own Qt 6.4.2 (QT_HOST_PATH).
# From source this takes about 53 minutes on two cores; a matching prebuilt copy is unpacked
# instead (kit/prebuilt.sh).
# shellcheck source=prebuilt.sh
. "$(dirname "${BASH_SOURCE[0]}")/prebuilt.sh"

kit_qt() {
    local archive
    rm -rf "$kit/qt6-win" "$kit/qt6-win.part"
    if archive=$(kit_prebuilt_file qt-6.4.2-win64-mingw-shared.tar.zst); then
        kit_log "qt: unpacking the prebuilt copy $archive"
        kit_need_packages zstd
        mkdir -p "$kit/qt6-win.part"
        zstd -qdc "$archive" | tar -x -C "$kit/qt6-win.part"
        mv "$kit/qt6-win.part/qt6-win" "$kit/qt6-win"
        rm -rf "$kit/qt6-win.part"
        return 0
    fi
    kit_log "qt: building from Debian's qt6-base (about an hour on two cores)"
    kit_need_packages qt6-base-dev qt6-base-dev-tools cmake ninja-build g++-mingw-w64-x86-64-posix
    local src build=$sources/qt6-base-build chain=$kit/qt-toolchain/mingw-w64-x86_64.cmake
    src=$(kit_source_package qt6-base)
    # Qt's installed qt.toolchain.cmake remembers this path: a copy inside the kit stays valid
    # whatever happens to the checkout it came from.
    mkdir -p "$(dirname "$chain")"
    cp "$toolchain" "$chain"
    # Debian's source drops the wintab headers that tablet support needs: tabletevent off.
    cmake -S "$src" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$chain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$kit/qt6-win" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
        -DFEATURE_pkg_config=OFF -DFEATURE_tabletevent=OFF \
        -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_xml=OFF \
        -DFEATURE_concurrent=OFF -DFEATURE_printsupport=OFF -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF \
        -DFEATURE_icu=OFF \
        -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF \
        -DFEATURE_system_jpeg=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF \
        -DFEATURE_system_doubleconversion=OFF >&2
    cmake --build "$build" -j "$jobs" >&2
    cmake --install "$build" >&2
    rm -rf "$build"
}
