#!/usr/bin/env bash
# `ovelin-store list` of catalogues of 10,000, 50,000 and 200,000 entries in 100 categories, plus
# the two lopsided shapes (100,000 categories of 3 entries; one category of 300,000 entries): wall
# time with hyperfine and the largest resident size with GNU time, beside the file's size.
#   bench/list_scale.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
program=$build/app/ovelin-store
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config
shapes=("10000 100" "50000 100" "200000 100" "300000 100000" "300000 1")
for shape in "${shapes[@]}"; do
    read -r entries categories <<<"$shape"
    file=$work/c-$entries-$categories.ini
    python3 "$root/bench/make_catalogue.py" "$file" "$entries" "$categories"
    size=$(stat -c %s "$file")
    "$program" list --catalogue "$file" >/dev/null  # the first run settles the work folder
    rss=$( { /usr/bin/time -f %M "$program" list --catalogue "$file" >/dev/null; } 2>&1 | tail -1)
    mean=$(hyperfine --warmup 1 --runs 3 -N --export-json "$work/h.json" \
        "$program list --catalogue $file" >/dev/null &&
        python3 -c 'import json,sys; print(round(json.load(open(sys.argv[1]))["results"][0]["mean"], 3))' "$work/h.json")
    echo "entries=$entries categories=$categories file=$((size / 1024)) KiB time=${mean} s max_rss=${rss} KiB ratio=$(python3 -c "print(round($rss*1024/$size, 2))")"
done
