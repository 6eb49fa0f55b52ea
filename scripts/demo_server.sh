# Serves the demo catalogue from the local test server; sourced by run.sh and screenshots.sh.
# start_demo_server BUILD SERVE [SED-EXPRESSION...] copies the demo icons into SERVE, starts the
# server there (the demo's downloads are generated on first start) and writes SERVE/Soft.html with
# the server's port filled in and the extra sed expressions applied. It sets demo_server (the
# server's process id, for the caller to end) and demo_port.
start_demo_server() {
    local build=$1 serve=$2
    shift 2
    local root
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    mkdir -p "$serve/icons" "$serve/files"
    cp "$root"/tools/demo/icons/* "$serve/icons/"
    local portfile
    portfile=$(mktemp)
    "$build/tools/ovelin-test-server" --root "$serve" \
        --generate files/archiver-setup.exe:2M --generate files/windows10.iso:2M \
        --generate files/windows11.iso:200M >"$portfile" &
    demo_server=$!
    demo_port=""
    for _ in $(seq 1 600); do
        demo_port=$(sed -n 's/^PORT \([0-9][0-9]*\)$/\1/p' "$portfile" | head -n 1)
        [ -n "$demo_port" ] && break
        kill -0 "$demo_server" 2>/dev/null || break
        sleep 0.1
    done
    rm -f "$portfile"
    if [ -z "$demo_port" ]; then
        echo "the demo server did not start" >&2
        return 1
    fi
    # The catalogue is GBK text: byte-wise replacements keep its encoding.
    local edits=(-e "s/@PORT@/$demo_port/g")
    for expression in "$@"; do edits+=(-e "$expression"); done
    LC_ALL=C sed "${edits[@]}" "$root/tools/demo/Soft.html.in" >"$serve/Soft.html.tmp"
    mv "$serve/Soft.html.tmp" "$serve/Soft.html"
}
