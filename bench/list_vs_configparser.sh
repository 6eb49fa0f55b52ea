#!/usr/bin/env bash
# `ovelin-store list` of a 10,000-entry catalogue against Python's configparser reading the same
# file and printing the same fields (name, kind, Time, Bit, describe per category), with hyperfine.
#   bench/list_vs_configparser.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
program=$build/app/ovelin-store
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work/catalogue.ini" <<'PY'
import sys
with open(sys.argv[1], "w", encoding="utf-8") as out:
    out.write("[Config]\nstate=1\n[Type]\n")
    for c in range(10):
        out.write(f"{c}=分类{c}\n")
    for i in range(10000):
        out.write(f"[entry{i:05d}]\nType=分类{i % 10}\nSoftUrl=http://127.0.0.1/f{i}.iso\nFile=f{i}.iso\n"
                  f"Icon=10\nTime=2024-05-01\nBit=4.5GB\ndescribe=第一行说明{i}\ndescribe1=第二行\n")
PY
cat >"$work/list.py" <<'PY'
import configparser, sys
p = configparser.ConfigParser(interpolation=None, strict=False)
p.optionxform = str.lower
p.read(sys.argv[1], encoding="utf-8")
out = []
for key, category in p.items("Type"):
    out.append(f"[{category}]")
    for name in p.sections():
        if name.lower() in ("config", "type"):
            continue
        s = p[name]
        if s.get("type", "").lower() != category.lower():
            continue
        kind = 4 if s.get("softurl", "").strip() else 3
        out.append(f"{name}\t{kind}\t{s.get('time', '')}\t{s.get('bit', '')}\t{s.get('describe', '')}")
sys.stdout.write("\n".join(out) + "\n")
PY
export XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config
# Both print the same lines.
diff <("$program" list --catalogue "$work/catalogue.ini") <(python3 "$work/list.py" "$work/catalogue.ini") >/dev/null
hyperfine --warmup 2 --runs 10 -N \
    "$program list --catalogue $work/catalogue.ini" \
    "python3 $work/list.py $work/catalogue.ini"
