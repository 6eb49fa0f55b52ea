#!/usr/bin/env bash
# The Windows part of CI, after the Linux suite (which leaves the test server in build/):
#   1. the layers' tests built for Windows and run under Wine (scripts/windows/test.sh);
#   2. when Qt for Windows is at hand (a prebuilt kit, $OVELIN_WIN_PREBUILT or shared/win-kit beside
#      the checkout, or a kit cache that already holds it): the program (build.sh), its installer
#      and zip (package.sh), and the program under Wine end to end (test-program.sh).
# Building Qt from source takes about 53 minutes on two cores, more than CI has: without a prebuilt
# kit or a warm cache step 2 is skipped, and this says so.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
kit=${OVELIN_WIN_KIT_DIR:-$HOME/.cache/ovelin-win-kit}
started=$(date +%s)
since() { echo "$(( $(date +%s) - $1 )) s"; }

"$root/scripts/windows/deps.sh"
. "$root/scripts/windows/kit/common.sh"
. "$root/scripts/windows/kit/prebuilt.sh"
have_qt=no
if [ -f "$kit/stamps/qt" ] && [ -f "$kit/qt6-win/lib/cmake/Qt6/Qt6Config.cmake" ]; then
    have_qt="the kit cache ($kit)"
elif archive=$(kit_prebuilt_file qt-6.4.2-win64-mingw-shared.tar.zst 2>/dev/null); then
    have_qt="the prebuilt kit ($(dirname "$archive"))"
fi

step=$(date +%s)
"$root/scripts/windows/test.sh"
echo "== Windows: layers' tests under Wine: $(since "$step")"

if [ "$have_qt" = no ]; then
    echo "== Windows: SKIPPED the program, its installer and its tests under Wine: no Qt for Windows"
    echo "   (no prebuilt kit at \$OVELIN_WIN_PREBUILT or $(dirname "$root")/shared/win-kit, and none in"
    echo "   $kit); building Qt from source takes about 53 minutes on two cores, more than CI has."
    echo "   Build it once with scripts/windows/kit.sh qt aria2; later runs reuse it."
    echo "== Windows: $(since "$started")"
    exit 0
fi
echo "== Windows: Qt for Windows from $have_qt"
if [ -n "${OVELIN_CI_DEADLINE:-}" ] && [ "$(date +%s)" -gt "$OVELIN_CI_DEADLINE" ]; then
    echo "== Windows: SKIPPED the program, its installer and its tests under Wine: this CI run has"
    echo "   already taken longer than its budget (OVELIN_CI_DEADLINE); run scripts/windows/ci.sh by hand."
    echo "== Windows: $(since "$started")"
    exit 0
fi
step=$(date +%s)
"$root/scripts/windows/build.sh" -DOVELIN_WERROR=ON >/dev/null
echo "== Windows: program cross-built and deployed: $(since "$step")"
step=$(date +%s)
"$root/scripts/windows/package.sh" >/dev/null
echo "== Windows: installer and zip: $(since "$step")"
step=$(date +%s)
"$root/scripts/windows/test-program.sh"
echo "== Windows: the program under Wine: $(since "$step")"
echo "== Windows: $(since "$started")"
