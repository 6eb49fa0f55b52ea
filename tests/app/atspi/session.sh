#!/usr/bin/env bash
# Runs the program on a private X server with the accessibility bus on, and a walker that uses
# it the way a screen reader does. Called inside `dbus-run-session` by the AT-SPI test:
#   session.sh PROGRAM WALKER [PROGRAM ARGS...]   (the walker's own input comes in OVELIN_WALK_*)
# Exit 77 (with the reason on standard error) when something it needs is missing.
set -uo pipefail
program=$1 walker=$2
shift 2

python=""
for candidate in $(which -a python3 2>/dev/null); do
    if "$candidate" -c 'import pyatspi' 2>/dev/null; then python=$candidate; break; fi
done
[ -n "$python" ] || { echo "no python3 with pyatspi (python3-pyatspi)" >&2; exit 77; }
command -v Xvfb >/dev/null || { echo "no Xvfb (xvfb)" >&2; exit 77; }

displayfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$displayfile" 2>/dev/null &
xvfb=$!
cleanup() {
    [ -n "${app:-}" ] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
    rm -f "$displayfile"
}
trap cleanup EXIT
for _ in $(seq 1 100); do
    [ -s "$displayfile" ] && break
    kill -0 "$xvfb" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 77; }
    sleep 0.1
done
[ -s "$displayfile" ] || { echo "Xvfb gave no display" >&2; exit 77; }
export DISPLAY=":$(head -n1 "$displayfile")"

# The accessibility bus is started on demand by the session bus (org.a11y.Bus).
gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method org.a11y.Bus.GetAddress \
    >/dev/null 2>&1 || { echo "no accessibility bus (at-spi2-core)" >&2; exit 77; }

QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 "$program" "$@" &
app=$!
timeout 150 "$python" "$walker"
