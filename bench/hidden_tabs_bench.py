#!/usr/bin/python3
"""Memory and frames while many documents are shown in turn, under Xvfb.

    hidden_tabs_bench.py PROGRAM PDF

Twenty PDFs of 30 pages each are cut from PDF with qpdf. Two program starts, in the same
run, each with its own home and ZANTOREL_FRAME_STATS:
- "one": the first of them open and shown until its page images are in;
- "twenty": all twenty open; each tab is shown in turn (view.next_tab) until its page
  images are in, while the state reply must say that no hidden tab holds any; then the
  first one is shown again.
With HIDDEN_TABS_SMAPS naming a folder, both processes' smaps are kept there for
smaps_breakdown.py. Printed: the resident memory (VmRSS) of both, settled, and their ratio (aim <= 1.5), and
the frame CPU p50/p99/longest of the frames of the tab switches (aim: p99 < 16.7 ms).
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no cache folder beside the shared helpers
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "apps", "zantorel", "e2e"))
import control_e2e  # noqa: E402
from measured import run_bench  # noqa: E402
from pageview_bench import frames  # noqa: E402
from shell_bench import percentile  # noqa: E402
from window_bench import end_program  # noqa: E402

DOCUMENTS = 20
PAGES = 30
RSS_AIM = 1.5
FRAME_AIM_MS = 16.7


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS")


def settled_rss(pid, seconds=3.0):
    """The resident memory once it has stopped moving for a while (the largest of the
    last readings, so that a frame in flight doesn't flatter it)."""
    readings = []
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        readings.append(rss_kib(pid))
        time.sleep(0.1)
    return max(readings[len(readings) // 2:])


def keep_smaps(pid, label):
    """With HIDDEN_TABS_SMAPS set to a folder, the process's smaps go there (for smaps_breakdown.py)."""
    folder = os.environ.get("HIDDEN_TABS_SMAPS")
    if folder:
        with open(f"/proc/{pid}/smaps") as f, open(os.path.join(folder, f"{label}.smaps"), "w") as out:
            out.write(f.read())


def shown(c, name, timeout=120):
    return c.wait_until(lambda s: any(d["active"] and d["name"] == name for d in s["documents"])
                        and c.image_bytes(s)[name] > 0, timeout=timeout)


class Window:
    def __init__(self, program, paths, label):
        self.root = tempfile.mkdtemp(prefix="zt_hidden_tabs_")
        self.stats = os.path.join(self.root, f"{label}.jsonl")
        self.proc, details, _ = control_e2e.start(program, self.root, paths,
                                                  extra_env={"ZANTOREL_FRAME_STATS": self.stats})
        self.c = control_e2e.Client(details["port"], details["token"])
        self.c.wait_until(lambda s: len(s["documents"]) == len(paths), timeout=180)

    def close(self):
        end_program(self.proc, self.c)
        shutil.rmtree(self.root, ignore_errors=True)


def main():
    program, pdf = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix="zt_hidden_tabs_in_")
    try:
        measure(program, pdf, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def measure(program, pdf, work):
    paths = []
    for i in range(DOCUMENTS):
        path = os.path.join(work, f"part{i:02}.pdf")
        first = 1 + i * PAGES
        subprocess.run(["qpdf", "--empty", "--pages", pdf, f"{first}-{first + PAGES - 1}", "--", path], check=True)
        paths.append(path)
    names = [os.path.basename(p) for p in paths]

    one = Window(program, paths[:1], "one")
    try:
        shown(one.c, names[0])
        one_kib = settled_rss(one.proc.pid)
        keep_smaps(one.proc.pid, "one")
    finally:
        one.close()

    twenty = Window(program, paths, "twenty")
    try:
        c = twenty.c
        state = c.state()
        active = next(d["name"] for d in state["documents"] if d["active"])
        shown(c, active)
        opened_kib = settled_rss(twenty.proc.pid)
        start = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
        visited = []
        order = names[names.index(active):] + names[:names.index(active)] + [names[0]]
        for name in order:
            while not any(d["active"] and d["name"] == name for d in c.state()["documents"]):
                c.request("ui.command", {"id": "view.next_tab"})
            state = shown(c, name)
            # The hidden tab lets its images go a frame or so after the shown one has filled.
            held = []

            def released(s):
                images = c.image_bytes(s)
                held[:] = [images[d["name"]] for d in s["documents"] if not d["active"] and images[d["name"]] > 0]
                return not held and images[name] > 0

            try:
                c.wait_until(released, timeout=30)
            except control_e2e.Failure:
                raise control_e2e.Failure(f"hidden tabs hold page images while {name} shows: {held}") from None
            visited.append(name)
        end = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
        twenty_kib = settled_rss(twenty.proc.pid)
        keep_smaps(twenty.proc.pid, "twenty")
        during = [f for f in frames(twenty.stats) if start <= f["swap_monotonic_ns"] <= end]
    finally:
        twenty.close()

    cpu = [f["cpu_ns"] / 1e6 for f in during]
    control_e2e.check(cpu, "no frame statistics were written while the tabs were switched")
    ratio = twenty_kib / one_kib
    print(f"hidden tabs: input {DOCUMENTS} PDFs of {PAGES} pages cut from {os.path.basename(pdf)}")
    print(f"hidden tabs: resident memory, 20 shown in turn then one {twenty_kib} KiB, one open {one_kib} KiB: "
          f"ratio {ratio:.2f} (aim <= {RSS_AIM})")
    print(f"hidden tabs: for comparison, 20 open with only the first shown {opened_kib} KiB "
          f"({opened_kib / one_kib:.2f} of one)")
    print(f"hidden tabs: {len(visited)} tab switches in {len(during)} frames: frame CPU p50 {percentile(cpu, 50):.2f} ms, "
          f"p99 {percentile(cpu, 99):.2f} ms, longest {max(cpu):.2f} ms (aim: p99 < {FRAME_AIM_MS} ms)")
    if ratio > RSS_AIM or percentile(cpu, 99) >= FRAME_AIM_MS:
        print("hidden tabs: aim missed")


if __name__ == "__main__":
    run_bench(main)
