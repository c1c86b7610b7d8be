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
the order the runs first reached them, then the small read-only data sections on the
pages the runs read (trace.py lists the pages a run has mapped; exact_pages.c, preloaded,
keeps the kernel from mapping their neighbours) and those of the files whose code ran:
the link puts each kind first in its
part of the program, together, so that what a start and a scroll run reads fills as few
pages as it can. A section the list names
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

NAME_ALONE = re.compile(r"^ (\.text\S*|\.rodata\S*)\s*$")
NAME_AND_PLACE = re.compile(r"^ (\.text\S*|\.rodata\S*)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")
PLACE = re.compile(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")
MEMBER = re.compile(r"^(?:.*/)?([^/()]+\.a)\((?:.*/)?([^/()]+)\)$")
# The read-only data the link gathers: only pieces this small. A large table is read
# here and there (a face, a list of character maps): moved, it would fill the gathered
# pages without being read through.
SMALL_DATA = 16 * 1024


def file_key(origin):
    """How the list names an input file: "ARCHIVE:MEMBER" for an archive member,
    "TARGET.dir/PATH.o" for an object file of this build (a thin archive's members are
    named so), None for the system's start files and the like."""
    member = MEMBER.match(origin)
    if member:
        return f"{member.group(1)}:{member.group(2)}"
    if origin.startswith("/") or not origin.endswith(".o") or "CMakeFiles/" not in origin:
        return None
    return origin.split("CMakeFiles/", 1)[1]


def input_sections(map_path):
    """[(address, size, name, file key)] of the code and read-only data input sections in a
    GNU ld link map, sorted by address."""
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
            sections.append((address, size, name, file_key(origin.strip())))
    sections.sort()
    return sections


def code_entry(section):
    """The list's entry of a code section: its name, or "FILE .text" for the whole code
    of a file built without a section per function (only all of it can move)."""
    _, _, name, key = section
    if name != ".text":
        return name
    return f"{key} .text" if key else None


def ran(hits_path, sections):
    """The code sections the run reached, in the order it first reached them."""
    code = [s for s in sections if s[2].startswith(".text")]
    starts = [s[0] for s in code]
    reached = []
    with open(hits_path) as f:
        for line in f:
            offset = int(line, 16)
            i = bisect.bisect_right(starts, offset) - 1
            if i >= 0 and offset < code[i][0] + code[i][1]:
                reached.append(code[i])
    return list(dict.fromkeys(reached))


def ran_file_data(reached, sections):
    """Entries "FILE SECTION" of the small read-only data of each file whose code ran, in
    the order its code first ran. The pages read do not name all of it: a text the code
    uses may have been read from another file's copy, which the link merged it with, and
    that copy is the link's choice, not the code's."""
    files = [key for key in dict.fromkeys(s[3] for s in reached) if key]
    data = {}
    for _, size, name, key in sections:
        if name.startswith(".rodata") and key and size <= SMALL_DATA:
            data.setdefault(key, []).append(name)
    return [f"{key} {name}" for key in files for name in dict.fromkeys(data.get(key, []))]


def load_segments(program):
    """[(file offset, address, size in the file)] of the program's loaded segments."""
    out = subprocess.run(["readelf", "-l", "-W", program], check=True, capture_output=True, text=True).stdout
    segments = []
    for line in out.splitlines():
        field = line.split()
        if field and field[0] == "LOAD":
            segments.append((int(field[1], 16), int(field[2], 16), int(field[4], 16)))
    return segments


def data_entries(pages_path, program, sections):
    """Entries "FILE SECTION" of the small read-only data sections on a page the run read, in the
    order of their addresses: the texts, constants and tables the start and the scroll
    read, together with the others they shared a page with."""
    page = os.sysconf("SC_PAGE_SIZE")
    segments = load_segments(program)
    read = set()
    with open(pages_path) as f:
        for line in f:
            offset = int(line, 16)
            for file_offset, address, size in segments:
                if file_offset <= offset < file_offset + size:
                    read.add((address + offset - file_offset) // page)
    entries = []
    for address, size, name, key in sections:
        if not name.startswith(".rodata") or not key or size > SMALL_DATA:
            continue
        if any(p in read for p in range(address // page, (address + size - 1) // page + 1)):
            entries.append(f"{key} {name}")
    return list(dict.fromkeys(entries))


def exact_pages_library(root):
    """exact_pages.c built into `root`: the tracer preloads it so that the pages it lists
    are the pages the program read."""
    library = os.path.join(root, "exact_pages.so")
    subprocess.run(["cc", "-O1", "-shared", "-fPIC", "-o", library, os.path.join(HERE, "exact_pages.c")], check=True)
    return library


def traced_run(program, pdf, root, hits, pages, scrolled):
    env = environment(root)
    tracer = [sys.executable, os.path.join(HERE, "trace.py"), hits, "--pages", pages,
              "--preload", exact_pages_library(root)]
    launch = Launch(tracer + ["--", program, pdf], env)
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
    # The page view's host first: its code then lies together at the front, and the
    # program's own start and scroll add what they run besides, after it.
    runs = [
        ("libs/gui/app/zt_pageview_host", LARGE, True),
        ("apps/zantorel/zantorel", LARGE, True),
        ("apps/zantorel/zantorel", SMALL, False),
    ]
    code, data, seen = [], [], set()
    with tempfile.TemporaryDirectory() as root:
        for relative, pdf, scrolled in runs:
            program = os.path.join(build, relative)
            link_map = program + ".map"
            if not os.path.exists(link_map):
                raise SystemExit(f"record: {link_map} missing (a release build writes it)")
            hits = os.path.join(root, "hits.txt")
            pages = os.path.join(root, "pages.txt")
            traced_run(program, pdf, root, hits, pages, scrolled)
            sections = input_sections(link_map)
            reached = ran(hits, sections)
            entries = [e for e in (code_entry(s) for s in reached) if e]
            data_read = data_entries(pages, program, sections) + ran_file_data(reached, sections)
            added = [e for e in dict.fromkeys(entries + data_read) if e not in seen]
            seen.update(added)
            code += [e for e in added if not e.split()[-1].startswith(".rodata")]
            data += [e for e in added if e.split()[-1].startswith(".rodata")]
            print(f"record: {relative} {os.path.basename(pdf)}: {len(reached)} code sections ran, "
                  f"{len(added)} entries more", flush=True)
    with open(out, "w") as f:
        f.write("# The code the start and the page view's scroll run, in the order they first ran, then\n"
                "# the small read-only data they read or may read (tools/link-order/record.py writes it;\n"
                "# cmake/ZtLinkOrder.cmake links by it).\n")
        for entry in code + data:
            f.write(entry + "\n")
    print(f"record: {len(code)} code and {len(data)} data entries written to {out}")


if __name__ == "__main__":
    main()
