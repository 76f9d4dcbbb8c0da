#!/usr/bin/env python3
"""Checks every `#include "folder/..."` of the source tree against the layer
table (cmake/layers.txt): a file may include its own folder's headers and those
of the folders its folder's row lists, nothing else. Prints one line per
forbidden include (file:line and the edge) and exits 1 when there is any.

    check_layers.py [--root DIR] [--table FILE]
"""

import argparse
import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = {".cpp", ".hpp", ".h", ".cc", ".inc"}


def read_table(path):
    """The table as {folder: set of folders it may include}, in file order."""
    table = {}
    for number, raw in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        match = re.fullmatch(r"([a-z_/]+):\s*(.*)", line)
        if not match:
            raise SystemExit(f"{path}:{number}: cannot read the line {raw!r}")
        folder, uses = match.group(1), match.group(2).split()
        if folder in table:
            raise SystemExit(f"{path}:{number}: folder {folder} is listed twice")
        table[folder] = set(uses)
    for folder, uses in table.items():
        for use in sorted(uses - table.keys()):
            raise SystemExit(f"{path}: {folder} may include {use}, which is not in the table")
    return table


def find_cycle(table):
    """A list of folders forming a cycle of the allowed graph, or None."""
    state = {}

    def visit(folder, trail):
        state[folder] = "open"
        for use in sorted(table[folder]):
            if state.get(use) == "open":
                return trail[trail.index(use):] + [use] if use in trail else [folder, use]
            if use not in state:
                found = visit(use, trail + [use])
                if found:
                    return found
        state[folder] = "done"
        return None

    for folder in table:
        if folder not in state:
            found = visit(folder, [folder])
            if found:
                return found
    return None


def folder_of(path_text, folders):
    """The table folder that owns a path: the longest one it lies in."""
    best = None
    for folder in folders:
        if path_text.startswith(folder + "/") and (best is None or len(folder) > len(best)):
            best = folder
    return best


def check(root, table):
    top_level = {p.name for p in root.iterdir() if p.is_dir() and not p.name.startswith(".")}
    problems = []
    for folder in table:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
                continue
            relative = path.relative_to(root).as_posix()
            if folder_of(relative, table) != folder:
                continue  # a nested folder with its own row (platform/gtk)
            lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
            for number, line in enumerate(lines, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                included = match.group(1)
                target = folder_of(included, table)
                if target is None:
                    # A header beside the file, or a folder of the repository
                    # that is no layer (tests/, bench/...), which no layer uses.
                    first = included.split("/", 1)[0]
                    if "/" in included and first in top_level:
                        problems.append(f"{relative}:{number}: includes \"{included}\": "
                                        f"{first}/ is no layer of cmake/layers.txt")
                    continue
                if target == folder or target in table[folder]:
                    continue
                problems.append(f"{relative}:{number}: includes \"{included}\": "
                                f"{folder} -> {target} is not allowed by cmake/layers.txt")
    return problems


def main():
    here = Path(__file__).resolve()
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", type=Path, default=here.parents[2])
    parser.add_argument("--table", type=Path)
    args = parser.parse_args()
    root = args.root.resolve()
    table = read_table(args.table or root / "cmake" / "layers.txt")
    cycle = find_cycle(table)
    if cycle:
        print("cmake/layers.txt: the allowed graph has a cycle: " + " -> ".join(cycle))
        return 1
    problems = check(root, table)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include(s) point where their layer may not look")
        return 1
    print(f"layers hold: {len(table)} folders checked against cmake/layers.txt")
    return 0


if __name__ == "__main__":
    sys.exit(main())
