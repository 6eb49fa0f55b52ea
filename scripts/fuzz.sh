#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz (in the sanitizer build folder) and runs each for
# SECONDS (default 60), starting from its seed corpus in tests/fuzz/corpus/NAME. New inputs are
# kept in BUILD/fuzz-corpus/NAME, a failing input in BUILD/fuzz-findings/. Exits non-zero when
# any target found a crash, a sanitizer report, a leak, a hang or a failed property.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${OVELIN_SANITIZE_BUILD_DIR:-$root/build-sanitize}
seconds=${1:-60}
"$root/scripts/sanitize.sh" --build-only
source "$root/scripts/sanitizer-env.sh"
export QT_QPA_PLATFORM=offscreen
mkdir -p "$build/fuzz-findings"
failed=()
for target in "$build"/tests/fuzz/fuzz_*; do
    name=${target##*/fuzz_}
    mkdir -p "$build/fuzz-corpus/$name"
    echo "== $name: ${seconds}s"
    if ! "$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$build/fuzz-findings/$name-" "$build/fuzz-corpus/$name" "$root/tests/fuzz/corpus/$name" \
        >"$build/fuzz-findings/$name.log" 2>&1; then
        failed+=("$name")
        tail -n 60 "$build/fuzz-findings/$name.log"
    fi
    grep -E "^(#[0-9]+.*DONE|stat::number_of_executed_units|stat::peak_rss_mb)" "$build/fuzz-findings/$name.log" || true
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz findings: ${failed[*]} (inputs in $build/fuzz-findings/)" >&2
    exit 1
fi
