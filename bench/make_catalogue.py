#!/usr/bin/env python3
"""Writes a large catalogue for the scale benchmarks.

    make_catalogue.py OUT ENTRIES CATEGORIES

Entries are spread round-robin over the categories, each with the keys a real entry has
(addresses, file, icon, date, size, two description lines), UTF-8 with Chinese text.
"""
import sys

out, entries, categories = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
units = ["GB", "MB", "KB"]
with open(out, "w", encoding="utf-8", newline="\r\n") as f:
    f.write("[Config]\nstate=1\n[Type]\n")
    for c in range(categories):
        f.write(f"{c + 1}=分类{c}\n")
    for i in range(entries):
        f.write(f"[软件{i:06d}]\nType=分类{i % categories}\n"
                f"SoftUrl=http://127.0.0.1/files/f{i}.iso\nx64SoftUrl=\nFile=f{i}.iso\n"
                f"Icon={'10' if i % 3 else 'XP'}\nTime=2024-{i % 12 + 1:02d}-{i % 28 + 1:02d}\n"
                f"Bit={(i * 37) % 1000 / 10:.1f}{units[i % 3]}\n"
                f"describe=第一行说明 Windows 版本 {i}\ndescribe1=第二行\n")
