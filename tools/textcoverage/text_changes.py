#!/usr/bin/env python3
"""Line-by-line comparison of the page text of two zttext builds.

  text_changes.py --old OLD_ZTTEXT --new NEW_ZTTEXT [--packages PKG ...] [FILE.pdf ...]

Every changed line is put in one class:
  ligature  the lines are equal once ligature characters U+FB00-U+FB06 of the
            old line are written as their letters;
  leader    the lines differ only in spaces (after the same unfolding) and the
            line holds a leader: four or more of one punctuation character,
            one after the other or separated by single spaces;
  other     anything else, printed in full.
A page whose number of lines changed counts as one "structure" change.
"""

import argparse
import concurrent.futures
import re
import subprocess
import sys
import unicodedata

LIGATURES = {"\ufb00": "ff", "\ufb01": "fi", "\ufb02": "fl", "\ufb03": "ffi", "\ufb04": "ffl",
             "\ufb05": "st", "\ufb06": "st"}
LEADER = re.compile(r"(\S)(?: ?\1){3,}")


def unfold(line):
    return "".join(LIGATURES.get(c, c) for c in line)


def has_leader(line):
    return any(unicodedata.category(m.group(1)).startswith("P") for m in LEADER.finditer(line))


def classify(old, new):
    u = unfold(old)
    if u == new:
        return "ligature"
    if u.replace(" ", "") == new.replace(" ", "") and (has_leader(u) or has_leader(new)):
        return "leader"
    return "other"


def page_count(path):
    p = subprocess.run(["pdfinfo", path], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    for line in p.stdout.decode(errors="replace").splitlines():
        if line.startswith("Pages:"):
            return int(line.split()[1])
    return 0


def pages_of(zttext, path, count):
    p = subprocess.run([zttext, path, "1-%d" % count], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    if p.returncode != 0:
        return None
    # Every page ends with a form feed; what follows the last one is no page.
    return p.stdout.decode("utf-8", errors="replace").split("\f")[:count]


def compare(args, path):
    counts = {"pages": 0, "lines": 0, "ligature": 0, "leader": 0, "other": 0, "structure": 0, "failed": 0}
    shown = []
    count = page_count(path)
    if count == 0:
        return counts, shown
    old, new = pages_of(args.old, path, count), pages_of(args.new, path, count)
    if old is None or new is None or len(old) != len(new):
        counts["failed"] += 1
        shown.append("%s: not comparable" % path)
        return counts, shown
    for number, (a, b) in enumerate(zip(old, new), start=1):
        counts["pages"] += 1
        la, lb = a.split("\n"), b.split("\n")
        counts["lines"] += len(la)
        if len(la) != len(lb):
            counts["structure"] += 1
            shown.append("%s page %d: %d lines before, %d after" % (path, number, len(la), len(lb)))
            continue
        for x, y in zip(la, lb):
            if x == y:
                continue
            kind = classify(x, y)
            counts[kind] += 1
            if kind == "other":
                shown.append("%s page %d:\n  - %s\n  + %s" % (path, number, x, y))
    return counts, shown


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--old", required=True)
    ap.add_argument("--new", required=True)
    ap.add_argument("--packages", nargs="+", default=[])
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("files", nargs="*")
    args = ap.parse_args()
    files = list(args.files)
    if args.packages:
        listing = subprocess.run(["dpkg", "-L"] + args.packages, stdout=subprocess.PIPE, check=True).stdout.decode()
        files += sorted(line for line in listing.splitlines() if line.endswith(".pdf"))
    if not files:
        ap.error("no PDF files given")
    total = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for counts, shown in pool.map(lambda f: compare(args, f), files):
            for line in shown:
                print(line)
            for key, value in counts.items():
                total[key] = total.get(key, 0) + value
    unchanged = total["lines"] - total["ligature"] - total["leader"] - total["other"]
    print("summary: %d files, %d pages, %d lines: %d unchanged, %d ligature, %d leader, %d other, "
          "%d pages with another line count, %d files not comparable"
          % (len(files), total["pages"], total["lines"], unchanged, total["ligature"], total["leader"],
             total["other"], total["structure"], total["failed"]))
    return 0 if total["other"] == 0 and total["structure"] == 0 and total["failed"] == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
