#!/usr/bin/python3
"""Writes the link order of the release programs from recorded runs.

    record.py BUILD [OUT]

Run under an X server (xvfb-run -a -s "-screen 0 1600x1000x24 -noreset"). BUILD is a
release build (cmake/ZtLinkOrder.cmake writes each program's link map beside it). Each
run starts a program under trace.py, which names the functions that run, waits for its
first page, and scrolls pgfmanual 54 pages at 100 % with the wheel, as
bench/pageview_bench.py's memory run does; the program (zantorel) is also started on
xyguide and closed once its page shows. The link maps turn the functions into the input
sections that hold them, and OUT (tools/link-order/order.txt) lists those sections in
the order the runs first reached them: the link puts them first, together, so that the
code a start and a scroll run fills as few pages as it can. A section the list names
that a build no longer has is skipped by the link; one missing from the list is laid out
as usual. Record it again when the code the start or the page view run has changed
much: a list gone stale only gathers less.
"""
import bisect
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "bench"))
sys.dont_write_bytecode = True
from shell_bench import Launch, environment  # noqa: E402
from pageview_bench import NOTCHES, scroll  # noqa: E402

SMALL = "/usr/share/doc/texlive-doc/generic/xypic/xyguide.pdf"
LARGE = "/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf"

NAME_ALONE = re.compile(r"^ (\.text\S*)\s*$")
NAME_AND_PLACE = re.compile(r"^ (\.text\S*)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")
PLACE = re.compile(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")
MEMBER = re.compile(r"^(?:.*/)?([^/()]+\.a)\((?:.*/)?([^/()]+)\)$")


def input_sections(map_path):
    """[(address, size, entry)] of the code input sections in a GNU ld link map, sorted.
    entry is the section's name, or "ARCHIVE:MEMBER .text" for an archive member built
    without a section per function (only the whole member's code can move)."""
    sections = []
    pending = None
    with open(map_path, errors="replace") as f:
        for line in f:
            m = NAME_AND_PLACE.match(line)
            if m:
                name, address, size, origin = m.groups()
            else:
                m = NAME_ALONE.match(line)
                if m:
                    pending = m.group(1)
                    continue
                m = PLACE.match(line) if pending else None
                if not m:
                    pending = None
                    continue
                name = pending
                address, size, origin = m.groups()
            pending = None
            address, size = int(address, 16), int(size, 16)
            if address == 0 or size == 0:
                continue  # discarded or empty
            if name == ".text":
                member = MEMBER.match(origin.strip())
                if not member:
                    continue  # start files and the like
                entry = f"{member.group(1)}:{member.group(2)} .text"
            else:
                entry = name
            sections.append((address, size, entry))
    sections.sort()
    return sections


def entries_of(hits_path, sections):
    starts = [s[0] for s in sections]
    entries = []
    with open(hits_path) as f:
        for line in f:
            offset = int(line, 16)
            i = bisect.bisect_right(starts, offset) - 1
            if i >= 0 and offset < sections[i][0] + sections[i][1]:
                entries.append(sections[i][2])
    return entries


def traced_run(program, pdf, root, hits, scrolled):
    env = environment(root)
    launch = Launch([sys.executable, os.path.join(HERE, "trace.py"), hits, "--", program, pdf], env)
    try:
        launch.wait_mapped(timeout=120)
        launch.wait_drawn(timeout=120)
        if scrolled:
            # The page view's own frame figures are not asked for: the host draws the same.
            scroll(launch, ["ctrl+1"], button="5", count=NOTCHES)
        else:
            launch.display.sync()
    finally:
        launch.stop()


def main():
    build = sys.argv[1]
    out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(HERE, "order.txt")
    runs = [
        ("apps/zantorel/zantorel", SMALL, False),
        ("apps/zantorel/zantorel", LARGE, True),
        ("libs/gui/app/zt_pageview_host", LARGE, True),
    ]
    order, seen = [], set()
    with tempfile.TemporaryDirectory() as root:
        for relative, pdf, scrolled in runs:
            program = os.path.join(build, relative)
            link_map = program + ".map"
            if not os.path.exists(link_map):
                raise SystemExit(f"record: {link_map} missing (a release build writes it)")
            hits = os.path.join(root, "hits.txt")
            traced_run(program, pdf, root, hits, scrolled)
            entries = entries_of(hits, input_sections(link_map))
            added = [s for s in dict.fromkeys(entries) if s not in seen]
            seen.update(added)
            order += added
            print(f"record: {relative} {os.path.basename(pdf)}: {len(entries)} functions ran, "
                  f"{len(added)} sections more", flush=True)
    with open(out, "w") as f:
        f.write("# The code the start and the page view's scroll run, in the order they first ran\n"
                "# (tools/link-order/record.py writes it; cmake/ZtLinkOrder.cmake links by it).\n")
        for entry in order:
            f.write(entry + "\n")
    print(f"record: {len(order)} sections written to {out}")


if __name__ == "__main__":
    main()
