#!/usr/bin/env bash
# Builds the program and starts it against the local demo catalogue: a test server on 127.0.0.1
# serves tools/demo (icons, a 2 MiB and a 200 MiB file generated on first start) and the
# program is opened with --catalogue pointing at it, so no internet connection is needed.
# Extra arguments are passed to the program (for example --title TEXT).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${OVELIN_BUILD_DIR:-$root/build}
"$root/scripts/build.sh"

# The served folder: the demo icons, the generated downloads and the filled-in catalogue.
serve=${OVELIN_DEMO_DIR:-$build/demo}
mkdir -p "$serve/icons" "$serve/files"
cp "$root"/tools/demo/icons/* "$serve/icons/"

portfile=$(mktemp)
"$build/tools/ovelin-test-server" --root "$serve" \
    --generate files/archiver-setup.exe:2M --generate files/windows10.iso:2M \
    --generate files/windows11.iso:200M >"$portfile" &
server=$!
trap 'kill "$server" 2>/dev/null || true; rm -f "$portfile"' EXIT

port=""
for _ in $(seq 1 600); do
    port=$(sed -n 's/^PORT \([0-9][0-9]*\)$/\1/p' "$portfile" | head -n 1)
    [ -n "$port" ] && break
    kill -0 "$server" 2>/dev/null || { echo "the demo server did not start" >&2; exit 1; }
    sleep 0.1
done
[ -n "$port" ] || { echo "the demo server did not report its port" >&2; exit 1; }

# The catalogue is GBK text: replace the placeholder byte-wise so the encoding stays as it is.
LC_ALL=C sed "s/@PORT@/$port/g" "$root/tools/demo/Soft.html.in" >"$serve/Soft.html.tmp"
mv "$serve/Soft.html.tmp" "$serve/Soft.html"

echo "demo catalogue: http://127.0.0.1:$port/Soft.html"
"$build/app/ovelin-store" --catalogue "http://127.0.0.1:$port/Soft.html" "$@"
