#!/usr/bin/env bash
# Cross-builds ovelin-store.exe for 64-bit Windows from this tree (the same CMake tree as on
# Linux, with cmake/mingw-w64-x86_64.cmake and the Windows kit) and deploys it with everything it
# needs into one folder:
#   <build>/deploy/ovelin-store/
#     ovelin-store.exe                 (aria2 inside it, written to the work folder at every start)
#     Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll, platforms/qwindows.dll, styles/qwindowsvistastyle.dll,
#     imageformats/ (gif, ico, jpeg), the mingw-w64 runtime DLLs the Qt DLLs import,
#     translations/qtbase_zh_CN.qm (Qt's own dialogs in Chinese), fonts/wqy-microhei.ttc,
#     qt.conf
# Build folder: $OVELIN_WIN_PROGRAM_DIR, default build-win-program/ in the tree (the tests for
# Windows build in build-win/: scripts/windows/test.sh). Extra arguments go to CMake's configure step
# (for example -DOVELIN_WERROR=ON).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${OVELIN_WIN_PROGRAM_DIR:-$root/build-win-program}
kit=${OVELIN_WIN_KIT_DIR:-$HOME/.cache/ovelin-win-kit}
export OVELIN_WIN_KIT_DIR=$kit

"$root/scripts/windows/deps.sh"
"$root/scripts/windows/kit.sh" zlib curl googletest json qt aria2
qt=$kit/qt6-win

launcher=()
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR=$root
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DOVELIN_WIN_KIT_DIR="$kit" \
    -DCMAKE_PREFIX_PATH="$qt" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DOVELIN_BUILD_TESTS=OFF -DOVELIN_BUILD_BENCH=OFF "${launcher[@]}" "$@" >/dev/null
cmake --build "$build" -j "$(nproc)" --target ovelin-store

deploy=$build/deploy/ovelin-store
rm -rf "$deploy"
mkdir -p "$deploy"/{platforms,styles,imageformats,translations,fonts}
cp "$build/app/ovelin-store.exe" "$deploy/"
x86_64-w64-mingw32-strip "$deploy/ovelin-store.exe"
cp "$qt"/bin/Qt6{Core,Gui,Widgets}.dll "$deploy/"
cp "$qt/plugins/platforms/qwindows.dll" "$deploy/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$deploy/styles/"
cp "$qt"/plugins/imageformats/q{gif,ico,jpeg}.dll "$deploy/imageformats/"
# The compiler's runtime, which the Qt DLLs import (the program itself links it statically).
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    found=$(x86_64-w64-mingw32-g++-posix -print-file-name="$dll")
    [ -f "$found" ] || found=$(find /usr/lib/gcc/x86_64-w64-mingw32 /usr/x86_64-w64-mingw32/lib \
        -name "$dll" -path '*posix*' 2>/dev/null | head -n1)
    [ -f "$found" ] || found=$(find /usr/x86_64-w64-mingw32/lib -name "$dll" | head -n1)
    [ -f "$found" ] || { echo "build: $dll not found" >&2; exit 1; }
    cp "$found" "$deploy/"
done
# Qt's own texts (buttons of message boxes and file dialogs) in Chinese: Debian's
# qt6-translations-l10n, the same Qt release.
cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$deploy/translations/"
# A CJK face for systems (and Wine prefixes) without one; the program adds it at start.
cp /usr/share/fonts/truetype/wqy/wqy-microhei.ttc "$deploy/fonts/"
# Debug sections out: the runtime DLLs shrink from 35 MB to a few.
x86_64-w64-mingw32-strip --strip-unneeded "$deploy"/*.dll "$deploy"/*/*.dll
cat >"$deploy/qt.conf" <<'CONF'
[Paths]
Prefix = .
Plugins = .
Translations = translations
CONF
echo "$deploy"
