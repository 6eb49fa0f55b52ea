# zlib for Windows: Debian's libz-mingw-w64-dev (built by Debian from its zlib source) installs
# into the mingw-w64 root, which the toolchain searches. Static linking is chosen by the builds
# (ZLIB_USE_STATIC_LIBS), so no zlib1.dll travels with the program.
kit_zlib() {
    "$root/scripts/windows/deps.sh"
    [ -f /usr/x86_64-w64-mingw32/lib/libz.a ] || { kit_log "zlib: libz.a missing"; return 1; }
}
