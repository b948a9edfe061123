#!/usr/bin/env python3
"""Fails when a source includes a header from a layer above its own.

The folders stack from the ground up; a folder may include its own headers and
those of the folders below it. The front ends at the top stand side by side:
none includes another's headers.
"""
import pathlib
import re
import sys

LAYERS = [
    ["base"],        # plain types: the buffer, address ranges, feedback, hex text
    ["transport"],   # serial and network ports, telnet, port diagnosis
    ["runtime"],     # the clock and its wake-ups, signals, writes
    ["files"],       # files and settings
    ["catalogue"],   # the parts table
    ["protocol"],    # records, the link
    ["operations"],  # program, read, verify, blank check, identify, protect, erase
    ["formats"],     # Intel HEX, binary, the viewer's text
    ["sim"],         # the simulated part, which the jobs' built-in boards run on
    ["production"],  # the job and the production library
    ["resources", "widgets"],
    ["about"],
    ["mainwindow", "cli", "station", "bench"],  # the front ends
]
RANK = {folder: rank for rank, folders in enumerate(LAYERS) for folder in folders}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/[^"]+"', re.MULTILINE)


def upward_includes(root):
    for source in sorted(root.glob("*/*.[ch]*")):
        folder = source.parent.name
        if folder not in RANK or source.suffix not in (".h", ".cpp"):
            continue
        for target in INCLUDE.findall(source.read_text(errors="replace")):
            if target == folder or target not in RANK:
                continue
            if RANK[target] >= RANK[folder]:
                yield f"{source.relative_to(root)} includes a header of {target}/"


def main():
    faults = list(upward_includes(pathlib.Path(sys.argv[1])))
    for fault in faults:
        print(fault)
    print(f"{len(faults)} includes point from a lower layer to a higher one")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
