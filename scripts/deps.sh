#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need (only the missing ones).
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config qt6-base-dev libcurl4-openssl-dev libgtest-dev libgmock-dev
          libbenchmark-dev libcpp-httplib-dev aria2 coreutils fonts-wqy-microhei xdg-utils openssl libssl-dev
          clang libclang-rt-14-dev llvm  # clang, its sanitizer and libFuzzer runtimes, llvm-symbolizer
          qt6-translations-l10n dbus-daemon desktop-file-utils appstream dpkg-dev file)
# The catalogue fetch tests: an ftp server, zlib for the test server's gzip answers, and
# unshare (util-linux) for a private resolver configuration.
packages+=(python3-pyftpdlib zlib1g-dev util-linux)
# The screen-reader check: a private X server, the accessibility bus (started through gdbus on a
# private session bus) and the AT-SPI client library a screen reader uses.
packages+=(xvfb at-spi2-core python3-pyatspi libglib2.0-bin)
# The download history and the unfinished-jobs list are JSON (header-only reader and writer).
packages+=(nlohmann-json3-dev)
. "$(dirname "$0")/install-packages.sh"
install_missing "${packages[@]}"
