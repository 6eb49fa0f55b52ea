#!/usr/bin/env bash
# Builds the Windows kit once, from Debian's own packages and source packages, into a cache folder
# outside the tree ($OVELIN_WIN_KIT_DIR, default ~/.cache/ovelin-win-kit); later runs reuse it.
# Each component is one file in scripts/windows/kit/ defining kit_<name>; a component that has
# finished leaves a stamp (<kit>/stamps/<name>) and is skipped from then on. Delete the stamp to
# build it again.
#
#   kit.sh                 every component, in order
#   kit.sh curl googletest only those
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=kit/common.sh
. "$here/kit/common.sh"

components=("$@")
[ ${#components[@]} -gt 0 ] || components=("${OVELIN_WIN_KIT_COMPONENTS[@]}")
for name in "${components[@]}"; do
    kit_component "$name"
done
