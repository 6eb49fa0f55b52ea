#!/usr/bin/env bash
# Installs the Debian packages the Windows build and its tests under Wine need (only the missing
# ones): the mingw-w64 cross compilers (posix thread model: std::thread and std::mutex), zlib for
# Windows, the GoogleTest sources, Wine to run the tests, and what building the kit from Debian's
# source packages takes (dpkg-dev for apt-get source).
set -euo pipefail
packages=(cmake ninja-build g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
          binutils-mingw-w64-x86-64 libz-mingw-w64-dev googletest wine wine64 dpkg-dev zstd
          ca-certificates)
# The program's build and package: Debian's host Qt for Qt's build tools (moc, rcc, uic), Qt's
# Chinese translations and a CJK font to ship, NSIS and zip; its window tests: Xvfb, xdotool and
# ImageMagick's import for the screenshot.
packages+=(qt6-base-dev qt6-base-dev-tools qt6-translations-l10n fonts-wqy-microhei nsis zip
           xvfb xdotool imagemagick nlohmann-json3-dev)
. "$(dirname "$0")/../install-packages.sh"
install_missing "${packages[@]}"
