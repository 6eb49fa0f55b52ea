#!/usr/bin/env bash
# Takes the README's screenshots of the real window (offscreen, the demo catalogue) into docs/
# (or DIR): normal-mode.png, multi-task-mode.png and download-page.png. The demo's large file is
# served at 1 MB/s so that the download page shows a download in progress. Everything the program
# writes (settings, cache, the partial download) goes to a temporary home, removed afterwards.
# Usage: scripts/screenshots.sh [DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${OVELIN_BUILD_DIR:-$root/build}
out=${1:-$root/docs}
"$root/scripts/build.sh"

tmp=$(mktemp -d)
source "$root/scripts/demo_server.sh"
demo_server=""
trap '[ -n "$demo_server" ] && kill "$demo_server" 2>/dev/null; rm -rf "$tmp"' EXIT
start_demo_server "$build" "$tmp/served" "s#files/windows11.iso#files/windows11.iso?rate=1000000#g"

out=$(mkdir -p "$out" && cd "$out" && pwd)
mkdir -p "$tmp/home/user"
# A desktop-sized offscreen screen: on Qt's default 800 x 600 one the window would shrink to fit.
echo '{"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1920, "height": 1080}]}' >"$tmp/screens.json"
shoot() {
    HOME=$1 XDG_CONFIG_HOME=$1/.config XDG_CACHE_HOME=$1/.cache \
        QT_QPA_PLATFORM="offscreen:configfile=$tmp/screens.json" "$build/tools/ovelin-screenshots" \
        --catalogue "http://127.0.0.1:$demo_port/Soft.html" --category 系统镜像 \
        --entry "Windows 11 专业版" --out "$out"
}
# The download page shows the download folder: in a private mount namespace the temporary home
# is seen as /home/user, so the picture shows the path a user would see rather than /tmp/tmp.XYZ.
# Where no such namespace can be made, the temporary path it is.
export -f shoot
export build out tmp demo_port
if unshare --user --map-root-user --mount sh -c 'mount --bind "$tmp/home" /home' 2>/dev/null; then
    unshare --user --map-root-user --mount bash -c 'mount --bind "$tmp/home" /home && shoot /home/user'
else
    echo "no private mount namespace: the pictures show the temporary home" >&2
    shoot "$tmp/home/user"
fi
