#!/usr/bin/env bash
# Makes the Wine prefixes that scripts/windows/wine-run.sh copies for each test run, once per
# folder: DIR/win7 (a fresh prefix, which reports Windows 7 SP1), and DIR/winxp64 and DIR/win10
# (the same with `winecfg -v`). XP appears as XP x64 (5.2): a 64-bit prefix has no 32-bit XP.
#
#   wine-template.sh DIR
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 DIR" >&2; exit 2; }
dir=$1
loader=${OVELIN_WINE_LOADER:-/usr/lib/wine/wine64}
[ -x "$loader" ] || loader=$(command -v wine64 || command -v wine)
server=${OVELIN_WINESERVER:-/usr/lib/wine/wineserver64}
[ -x "$server" ] || server=$(command -v wineserver)
mkdir -p "$dir"
exec 9>"$dir/.lock"
flock 9  # parallel callers wait for the one that builds

make_prefix() {  # make_prefix NAME [VERSION]
    local name=$1 version=${2:-} tmp
    [ -f "$dir/$name/.ready" ] && return 0
    tmp=$dir/$name.tmp
    rm -rf "$tmp" "$dir/$name"
    if [ -n "$version" ]; then
        cp -a "$dir/win7" "$tmp"
        rm -f "$tmp/.ready"
    fi
    (
        export WINEPREFIX=$tmp WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
        if [ -n "$version" ]; then
            "$loader" winecfg -v "$version" </dev/null >/dev/null 2>&1
        else
            "$loader" wineboot -i </dev/null >/dev/null 2>&1
        fi
        "$server" -k 2>/dev/null || true
        "$server" -w 2>/dev/null || true
    )
    [ -f "$tmp/system.reg" ] || { echo "wine-template: Wine made no prefix in $tmp" >&2; return 1; }
    touch "$tmp/.ready"
    mv "$tmp" "$dir/$name"
}

make_prefix win7
make_prefix winxp64 winxp64
make_prefix win10 win10
