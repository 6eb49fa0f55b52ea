#!/usr/bin/env bash
# Packages the Windows build (scripts/windows/build.sh) in two forms, into <build>/packages/:
#   ovelin-store-<version>-win64-setup.exe   NSIS installer: per machine (Program Files, a Start
#                                            menu shortcut "Ovelin软件商店" for all users), with
#                                            an uninstaller; /S installs and uninstalls silently
#   ovelin-store-<version>-win64.zip         the same folder, portable
# Nothing is signed here; README.md ("Windows") says how a publisher signs both.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${OVELIN_WIN_PROGRAM_DIR:-$root/build-win-program}
deploy=$build/deploy/ovelin-store
[ -f "$deploy/ovelin-store.exe" ] || "$root/scripts/windows/build.sh" >/dev/null
"$root/scripts/windows/deps.sh"
version=$(sed -n 's/^project(OvelinStore VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
out=$build/packages
mkdir -p "$out"
setup=$out/ovelin-store-$version-win64-setup.exe
zip=$out/ovelin-store-$version-win64.zip
# Debian's nsis carries the 64-bit Unicode stubs the script asks for (Target amd64-unicode): the
# default 32-bit stub does not start on a 64-bit-only Wine, and 64-bit Windows runs either.
makensis -V2 -INPUTCHARSET UTF8 -DDEPLOY="$deploy" -DOUTFILE="$setup" -DVERSION="$version" \
    "$root/scripts/windows/installer/ovelin-store.nsi"
rm -f "$zip"
(cd "$(dirname "$deploy")" && zip -qr -X "$zip" "$(basename "$deploy")")
echo "$setup"
echo "$zip"
