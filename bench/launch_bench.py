#!/usr/bin/python3
"""Launch of zantorel to page 1 against mupdf-gl on the same PDFs, under Xvfb, by two measures.

    launch_bench.py PROGRAM SMALL_PDF LARGE_PDF [BASELINE_PROGRAM]

- Page 1 shown, read from the X server alike for both programs: from the spawn to the
  first new picture of the window read after the frame that painted page 1 from its
  raster at the wanted scale (ours: the swap of the frame the ZANTOREL_FRAME_STATS lines
  mark; mupdf-gl's first frame shows page 1, so its first picture).
- Settled, as a user sees it: from the spawn to the last change of the window's pixels,
  once they have stayed the same for 1.5 s, read from the X server alike for both
  programs; the band 20-100 pixels above the window's bottom edge is left out, where the
  notice that the window draws without a graphics processor comes and goes on its timer.

Each run starts with fresh settings, so no stored session or recent list is read. Median
of 5 each, taken in turns. A baseline program (another build of zantorel) is run in the
same turns, so that both ratios come from the same moments of a shared machine. With
ZT_BENCH_LAUNCH_SHOTS naming a folder, the first settled run of each program keeps every
new picture of its window there (PPM files named by their time, changes.txt).
"""
import os
import statistics
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no cache folder beside the shared helpers
from pageview_bench import RUNS, first_page_ms, peer_first_ms
from shell_bench import Launch, environment
from measured import run_bench

NOTICE_BAND = (20, 100)  # rows above the window's bottom edge


def runs_text(values):
    return ", ".join(f"{v:.0f}" for v in values)


def settled_ms(argv, root, shots=None):
    launch = Launch(argv, environment(root))
    try:
        launch.wait_mapped()
        return launch.wait_settled(leave_out=NOTICE_BAND, shots=shots) * 1000
    finally:
        launch.stop()


def shots_for(name, pdf, turn):
    folder = os.environ.get("ZT_BENCH_LAUNCH_SHOTS")
    if not folder or turn:
        return None
    return os.path.join(folder, f"{os.path.splitext(os.path.basename(pdf))[0]}-{name}")


def main():
    program, small, large = sys.argv[1], sys.argv[2], sys.argv[3]
    baseline = sys.argv[4] if len(sys.argv) > 4 else None
    programs = [("zantorel", program)] + ([("baseline", baseline)] if baseline else [])
    with tempfile.TemporaryDirectory() as root:
        for pdf in (small, large):
            first = {name: [] for name in [p[0] for p in programs] + ["mupdf-gl"]}
            settled = {name: [] for name in first}
            for turn in range(RUNS):
                for name, path in programs:
                    with tempfile.TemporaryDirectory(dir=root) as run:
                        first[name].append(first_page_ms(path, pdf, run))
                    time.sleep(0.3)
                with tempfile.TemporaryDirectory(dir=root) as run:
                    first["mupdf-gl"].append(peer_first_ms(pdf, run))
                time.sleep(0.3)
                for name, argv in programs + [("mupdf-gl", "mupdf-gl")]:
                    with tempfile.TemporaryDirectory(dir=root) as run:
                        settled[name].append(settled_ms([argv, pdf], run, shots_for(name, pdf, turn)))
                    time.sleep(0.3)
            name = os.path.basename(pdf)
            for measure, runs in (("page 1 shown", first), ("settled", settled)):
                o, p = statistics.median(runs["zantorel"]), statistics.median(runs["mupdf-gl"])
                print(f"launch: {name}: {measure} after zantorel {o:.0f} ms, mupdf-gl {p:.0f} ms, "
                      f"ratio {o / p:.2f} (aim <= 1.0; runs {runs_text(runs['zantorel'])} ms; "
                      f"mupdf-gl {runs_text(runs['mupdf-gl'])} ms)")
                if baseline:
                    b = statistics.median(runs["baseline"])
                    print(f"launch: {name}: {measure} after baseline {b:.0f} ms, ratio {b / p:.2f} "
                          f"(runs {runs_text(runs['baseline'])} ms)")


if __name__ == "__main__":
    run_bench(main)
