#!/usr/bin/env bash
# Builds the program (or brings an existing build up to date) and starts it against the local demo catalogue: a test server on 127.0.0.1
# serves tools/demo (icons, a 2 MiB and a 200 MiB file generated on first start) and the
# program is opened with --catalogue pointing at it, so no internet connection is needed.
# Extra arguments are passed to the program (for example --title TEXT).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${OVELIN_BUILD_DIR:-$root/build}
if [ -f "$build/build.ninja" ] && [ -x "$build/app/ovelin-store" ]; then
    # An existing build: only the program and the demo server, and nothing at all when nothing
    # changed (ninja re-runs CMake itself when a CMakeLists.txt changed).
    cmake --build "$build" --target ovelin-store ovelin-test-server
else
    "$root/scripts/build.sh"
fi

# The served folder: the demo icons, the generated downloads and the filled-in catalogue.
source "$root/scripts/demo_server.sh"
demo_server=""
trap '[ -n "$demo_server" ] && kill "$demo_server" 2>/dev/null || true' EXIT
start_demo_server "$build" "${OVELIN_DEMO_DIR:-$build/demo}"

echo "demo catalogue: http://127.0.0.1:$demo_port/Soft.html"
"$build/app/ovelin-store" --catalogue "http://127.0.0.1:$demo_port/Soft.html" "$@"
