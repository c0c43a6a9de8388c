#!/usr/bin/env python3
"""Keeps the source folders leaning one way.

Reads scripts/include_order.txt (the folders from the bottom up, and the named exceptions) and
every #include "folder/..." under src/. An entry of the order is a folder below src/ ("app") or
one of its sub-folders ("app/shell") or files; a file or an included header belongs to the longest entry
its path starts with. An entry may include itself and any entry below it; an include of an entry
above fails unless the pair is a named exception. Prints each offending file and line and exits
1 when there is one.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INCLUDE = re.compile(r'\s*#\s*include\s+"([^"]+/[^"]*)"')


def entry_of(path, rank):
    """The longest entry of the order (a folder or a file) that path (below src/) lies in."""
    parts = path.split("/")
    for n in range(len(parts), 0, -1):
        name = "/".join(parts[:n])
        if name in rank:
            return name
    return None


def read_table(path):
    order, allowed = [], {}
    section = None
    for number, raw in enumerate(open(path, encoding="utf-8"), 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        if line in ("[order]", "[exceptions]"):
            section = line
            continue
        if section == "[order]":
            order.append(line.split()[0])
        elif section == "[exceptions]":
            m = re.match(r"([\w/]+)\s*->\s*([\w/]+)\s*:\s*(\S.*)", line)
            if not m:
                sys.exit(f"{path}:{number}: expected 'lower -> higher: reason'")
            allowed[(m.group(1), m.group(2))] = m.group(3)
        else:
            sys.exit(f"{path}:{number}: text outside [order] and [exceptions]")
    rank = {name: i for i, name in enumerate(order)}
    for lower, higher in allowed:
        if lower not in rank or higher not in rank or rank[lower] > rank[higher]:
            sys.exit(f"{path}: exception {lower} -> {higher} is no upward pair of the order")
    return rank, allowed


def main():
    # --root R checks another tree of the same shape (the check's own test).
    root = sys.argv[sys.argv.index("--root") + 1] if "--root" in sys.argv else ROOT
    table = os.path.join(root, "scripts", "include_order.txt")
    rank, allowed = read_table(table)
    src = os.path.join(root, "src")
    bad, used = [], set()
    for folder in sorted(os.listdir(src)):
        if not os.path.isdir(os.path.join(src, folder)):
            continue
        if folder not in rank:
            bad.append(f"src/{folder}/: folder missing from {os.path.relpath(table, root)}")
            continue
        for base, _, files in os.walk(os.path.join(src, folder)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(base, name)
                own = entry_of(os.path.relpath(path, src), rank)
                for number, line in enumerate(open(path, encoding="utf-8", errors="replace"), 1):
                    m = INCLUDE.match(line)
                    target = entry_of(m.group(1), rank) if m else None
                    if target is None or target == own or rank[target] < rank[own]:
                        continue
                    if (own, target) in allowed:
                        used.add((own, target))
                        continue
                    bad.append(f"{os.path.relpath(path, root)}:{number}: {own} includes the higher "
                               f"{target}: {line.strip()}")
    for pair in sorted(set(allowed) - used):
        bad.append(f"exception {pair[0]} -> {pair[1]} is no longer used: remove it from the table")
    for text in bad:
        print(text)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
