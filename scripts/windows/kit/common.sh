# Shared by the kit's components (sourced by scripts/windows/kit.sh).
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
kit=${OVELIN_WIN_KIT_DIR:-$HOME/.cache/ovelin-win-kit}
prefix=$kit/prefix        # what the Windows build links against (headers, libraries, CMake packages)
sources=$kit/src          # unpacked source packages and their build folders
stamps=$kit/stamps
toolchain=$root/cmake/mingw-w64-x86_64.cmake
jobs=${OVELIN_WIN_KIT_JOBS:-2}
mkdir -p "$prefix" "$sources" "$stamps"
export OVELIN_WIN_KIT_DIR=$kit

# The components built by default, in order. Others add theirs (a file kit/<name>.sh defining
# kit_<name>) and list them here. Qt and aria2 (kit/qt.sh, kit/aria2.sh) are not listed: the
# program's build asks for them (scripts/windows/build.sh), since Qt from source takes an hour.
OVELIN_WIN_KIT_COMPONENTS=(zlib curl googletest json)

kit_log() { echo "kit: $*" >&2; }

# Runs kit_<name> from kit/<name>.sh unless its stamp exists; writes the stamp when it succeeded.
kit_component() {
    local name=$1 started
    if [ -f "$stamps/$name" ]; then
        kit_log "$name: present ($(head -n1 "$stamps/$name"))"
        return 0
    fi
    # shellcheck source=/dev/null
    . "$(dirname "${BASH_SOURCE[0]}")/$name.sh"
    started=$(date +%s)
    kit_log "$name: building"
    "kit_$name"
    echo "built $(date -u +%Y-%m-%dT%H:%MZ) in $(( $(date +%s) - started )) s" >"$stamps/$name"
    kit_log "$name: done in $(( $(date +%s) - started )) s"
}

# The source lines (deb-src) of the configured Debian archive, so that `apt-get source` works.
# Written once as a separate file next to the archive's own; the archive's suites and key are kept.
kit_enable_sources() {
    local list=/etc/apt/sources.list.d/ovelin-debian-src.sources sudo=""
    if apt-get source --print-uris -qq zlib >/dev/null 2>&1; then return 0; fi
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    [ -f /etc/apt/sources.list.d/debian.sources ] || {
        kit_log "no /etc/apt/sources.list.d/debian.sources: add deb-src lines for your Debian archive"; return 1; }
    sed -e 's/^Types: *deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $sudo tee "$list" >/dev/null
    $sudo apt-get update -qq
}

# Fetches and unpacks Debian's source package $1 (Debian's patches applied) into $sources/$1 and
# prints that folder.
kit_source_package() {
    local package=$1 dir
    kit_enable_sources
    mkdir -p "$sources/$package"
    dir=$(find "$sources/$package" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n1)
    if [ -z "$dir" ]; then
        (cd "$sources/$package" && apt-get source -qq "$package" >&2)
        dir=$(find "$sources/$package" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n1)
    fi
    [ -n "$dir" ] || { kit_log "apt-get source $package gave no folder"; return 1; }
    echo "$dir"
}
