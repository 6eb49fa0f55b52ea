#!/usr/bin/env bash
# Runs one Windows program under Wine in a private Wine prefix that lives only for this run, so
# that runs (and ctest's parallel tests) never share registry, drives or a wineserver.
#
#   wine-run.sh PROGRAM.exe [ARGUMENTS...]
#
# Environment (all optional):
#   OVELIN_WINE_TEMPLATE  an initialised prefix (scripts/windows/wine-template.sh) copied for the
#                         run instead of creating one from nothing (which takes most of a minute).
#                         The copy hard-links the system files, which nothing writes to, and
#                         copies what a run changes (the registry, the users' folders)
#   OVELIN_WINE_VERSION   winxp, win7, win10, ...: the Windows release the prefix reports
#   OVELIN_WINE_DRIVES    letters (for example "d") that get a drive each, pointing at a folder
#                         inside the run's own prefix (<prefix>/drive_<letter>)
#   OVELIN_WINE_KEEP      1 keeps the prefix (its path is printed) for a look afterwards
#
# The prefix's wineserver is ended with `wineserver -k` for this prefix only: an auto-started
# wineserver would otherwise keep the caller's standard error open and ctest would wait for it.
set -u
[ $# -ge 1 ] || { echo "usage: $0 PROGRAM.exe [ARGUMENTS...]" >&2; exit 2; }
loader=${OVELIN_WINE_LOADER:-/usr/lib/wine/wine64}
[ -x "$loader" ] || loader=$(command -v wine64 || command -v wine)
server=${OVELIN_WINESERVER:-/usr/lib/wine/wineserver64}
[ -x "$server" ] || server=$(command -v wineserver)

prefix=$(mktemp -d "${TMPDIR:-/tmp}/ovelin-wine.XXXXXXXX")
cleanup() {
    WINEPREFIX=$prefix "$server" -k 2>/dev/null
    WINEPREFIX=$prefix "$server" -w 2>/dev/null
    if [ "${OVELIN_WINE_KEEP:-0}" = 1 ]; then echo "wine-run: prefix kept at $prefix" >&2; else rm -rf "$prefix"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ -n "${OVELIN_WINE_TEMPLATE:-}" ] && [ -f "$OVELIN_WINE_TEMPLATE/system.reg" ]; then
    cp -al "$OVELIN_WINE_TEMPLATE/." "$prefix/"
    for private in "$prefix"/*.reg "$prefix/drive_c/users" "$prefix"/drive_c/windows/*.ini; do
        [ -e "$private" ] || continue
        rm -rf "$private"
        cp -a "$OVELIN_WINE_TEMPLATE/${private#"$prefix"/}" "$private"
    done
fi
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# An empty folder is not a prefix for Wine: let it create one when no template was copied.
[ -f "$prefix/system.reg" ] || rmdir "$prefix" 2>/dev/null

if [ -n "${OVELIN_WINE_VERSION:-}" ]; then
    "$loader" winecfg -v "$OVELIN_WINE_VERSION" </dev/null >/dev/null 2>&1 || {
        echo "wine-run: could not set the Windows version $OVELIN_WINE_VERSION" >&2; exit 2; }
fi
if [ -n "${OVELIN_WINE_DRIVES:-}" ]; then
    # Wine must have made the prefix before a drive can be added to it.
    [ -d "$prefix/dosdevices" ] || "$loader" wineboot -i </dev/null >/dev/null 2>&1
    for letter in $(echo "$OVELIN_WINE_DRIVES" | tr 'A-Z' 'a-z' | grep -o '[a-y]'); do
        mkdir -p "$prefix/drive_$letter"
        ln -sfn "$prefix/drive_$letter" "$prefix/dosdevices/$letter:"
    done
fi

"$loader" "$@"
