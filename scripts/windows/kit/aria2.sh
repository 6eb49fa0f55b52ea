# aria2 1.36.0 for x86_64 Windows from Debian's aria2, into <kit>/aria2/aria2c.exe: static (it
# imports only system DLLs), Windows' own TLS (WinTLS), HTTP/HTTPS/FTP; no BitTorrent, metalink,
# SQLite, SSH, XML or c-ares. The program carries it inside itself and writes it to its work
# folder as KwuAria2c.exe. About 16 minutes from source; a matching prebuilt copy is used instead
# (kit/prebuilt.sh).
# shellcheck source=prebuilt.sh
. "$(dirname "${BASH_SOURCE[0]}")/prebuilt.sh"

kit_aria2() {
    local prebuilt
    mkdir -p "$kit/aria2"
    rm -f "$kit/aria2/aria2c.exe"
    if prebuilt=$(kit_prebuilt_file aria2c-1.36.0-win64.exe.zst); then
        kit_log "aria2: unpacking the prebuilt copy $prebuilt"
        kit_need_packages zstd
        zstd -qdc "$prebuilt" >"$kit/aria2/aria2c.exe.part"
        mv "$kit/aria2/aria2c.exe.part" "$kit/aria2/aria2c.exe"
        return 0
    fi
    kit_log "aria2: building from Debian's aria2 (about 16 minutes on two cores)"
    kit_need_packages g++-mingw-w64-x86-64-posix autoconf automake autopoint libtool pkg-config make
    local src build=$sources/aria2-build
    src=$(kit_source_package aria2)
    # GCC 12 does not compile WinTLSSession.h without it.
    grep -q '#include <array>' "$src/src/WinTLSSession.h" ||
        sed -i '0,/^#include/s//#include <array>\n#include/' "$src/src/WinTLSSession.h"
    rm -rf "$build" && mkdir -p "$build"
    (cd "$build" && "$src/configure" --host=x86_64-w64-mingw32 --prefix="$build/installed" \
        CC=x86_64-w64-mingw32-gcc-posix CXX=x86_64-w64-mingw32-g++-posix ARIA2_STATIC=yes \
        --with-wintls --without-gnutls --without-openssl --without-sqlite3 --without-libxml2 \
        --without-libexpat --without-libcares --without-libssh2 --without-libz \
        --disable-bittorrent --disable-metalink --disable-nls --disable-websocket >&2 &&
        make -j "$jobs" >&2)
    x86_64-w64-mingw32-strip -o "$kit/aria2/aria2c.exe" "$build/src/aria2c.exe"
    rm -rf "$build"
}
