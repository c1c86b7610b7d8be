#!/usr/bin/python3
"""Resident memory by mapping from saved smaps files (pageview_bench.py with PAGEVIEW_SMAPS).

    smaps_breakdown.py SMAPS [SMAPS...]

Sums Rss, Anonymous and Private_Dirty per backing file (anonymous mappings by their
name: [heap], [stack], [anon] ...; a file's executable mappings apart, as "FILE (code)"),
one column per file given, largest first.
"""
import collections
import os
import sys


def read(path):
    """{mapping name: [rss, anonymous, private dirty]} in KiB."""
    sums = collections.defaultdict(lambda: [0, 0, 0])
    name = None
    with open(path) as f:
        for line in f:
            field = line.split()
            if not field:
                continue
            if "-" in field[0] and not field[0].endswith(":"):
                name = field[5] if len(field) > 5 else "[anon]"
                if name.startswith("/dev/dri") or name.startswith("/memfd:"):
                    name = name.split(" ")[0]
                elif name.startswith("/") and "x" in field[1]:
                    name += " (code)"  # a file's executable mapping apart from its data
            elif field[0] == "Rss:":
                sums[name][0] += int(field[1])
            elif field[0] == "Anonymous:":
                sums[name][1] += int(field[1])
            elif field[0] == "Private_Dirty:":
                sums[name][2] += int(field[1])
    return sums


def main():
    tables = [read(p) for p in sys.argv[1:]]
    names = set().union(*tables)
    order = sorted(names, key=lambda n: -max(t[n][0] for t in tables))
    heads = [os.path.basename(p).removesuffix(".smaps") for p in sys.argv[1:]]
    print("mapping".ljust(60) + "".join(h[:22].rjust(24) for h in heads))
    print("(Rss / Anonymous MiB)".ljust(60))
    for kind, test in (("file-backed", lambda n: n.startswith("/")), ("other", lambda n: not n.startswith("/"))):
        total = [[0, 0] for _ in tables]
        for n in order:
            if not test(n):
                continue
            row = [t[n] for t in tables] if n in names else []
            for i, t in enumerate(tables):
                total[i][0] += t[n][0]
                total[i][1] += t[n][1]
            if max(r[0] for r in row) < 256:
                continue
            print(n[-60:].ljust(60) + "".join(f"{r[0] / 1024:10.1f} / {r[1] / 1024:9.1f}  " for r in row))
        print(f"-- {kind} total".ljust(60) + "".join(f"{r[0] / 1024:10.1f} / {r[1] / 1024:9.1f}  " for r in total))


if __name__ == "__main__":
    main()
