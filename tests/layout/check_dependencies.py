#!/usr/bin/env python3
"""Checks the layers against README's layout table: every folder of src/ has
a row, a folder uses only folders of earlier rows, and every #include "X/..."
in a folder's files names the folder itself or one that its row lists."""
import os
import re
import sys

root = sys.argv[1]
readme = open(os.path.join(root, "README.md"), encoding="utf-8").read()
rows = re.findall(r"^\| `((?:src/[a-z_]+|tools)/)` \|[^\n]*\| ([^|\n]*) \|$", readme, re.M)
if not rows:
    sys.exit("README.md: no layout table found")

problems = []
allowed = {}
seen = []
for folder, uses in rows:
    name = folder.rstrip("/").split("/")[-1]
    used = re.findall(r"`([a-z_]+)`", uses)
    for u in used:
        if u not in seen:
            problems.append(f"README.md: {folder} uses {u}, which is not a row above it")
    allowed[folder] = set(used)
    seen.append(name)

for entry in sorted(os.listdir(os.path.join(root, "src"))):
    if os.path.isdir(os.path.join(root, "src", entry)) and f"src/{entry}/" not in allowed:
        problems.append(f"README.md: the layout table has no row for src/{entry}/")

include = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/', re.M)
for folder, uses in allowed.items():
    base = os.path.join(root, folder)
    own = {folder.rstrip("/").split("/")[-1]}
    if folder == "tools/":
        own |= {d for d in os.listdir(base) if os.path.isdir(os.path.join(base, d))}
    for dirpath, _, files in os.walk(base):
        for f in files:
            if not f.endswith((".h", ".cpp")):
                continue
            path = os.path.join(dirpath, f)
            text = open(path, encoding="utf-8", errors="replace").read()
            for target in include.findall(text):
                if target not in own and target not in uses:
                    problems.append(f"{os.path.relpath(path, root)}: includes {target}/, which {folder} does not use")

for p in problems:
    print(p)
sys.exit(1 if problems else 0)
