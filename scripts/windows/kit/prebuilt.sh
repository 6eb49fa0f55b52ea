# The optional prebuilt copy of the kit's two long builds (Qt for Windows and aria2c.exe), made
# on this kind of machine from the same Debian source packages: $OVELIN_WIN_PREBUILT, else a
# folder shared/win-kit beside the checkout. A file of it is used only when its SHA256SUMS line
# matches; otherwise the component is built from source.

# Prints the prebuilt folder; fails when there is none.
kit_prebuilt_dir() {
    local d
    for d in "${OVELIN_WIN_PREBUILT:-}" "$(dirname "$root")/shared/win-kit"; do
        if [ -n "$d" ] && [ -f "$d/SHA256SUMS" ]; then
            echo "$d"
            return 0
        fi
    done
    return 1
}

# Prints the path of the prebuilt file $1 when it is there and its checksum matches.
kit_prebuilt_file() {
    local file=$1 dir
    dir=$(kit_prebuilt_dir) || return 1
    [ -f "$dir/$file" ] || return 1
    if ! (cd "$dir" && grep " $file\$" SHA256SUMS | sha256sum -c --quiet - >/dev/null 2>&1); then
        kit_log "prebuilt $dir/$file does not match its SHA256SUMS: not used"
        return 1
    fi
    echo "$dir/$file"
}

# Installs the Debian packages $@ that are missing.
. "$(dirname "${BASH_SOURCE[0]}")/../../install-packages.sh"
kit_need_packages() {
    install_missing "$@"
}
