#!/usr/bin/python3
"""Launch of zantorel to page 1's pixels against mupdf-gl on the same PDFs, under Xvfb.

    launch_bench.py PROGRAM SMALL_PDF LARGE_PDF [BASELINE_PROGRAM]

Ours is the first swap that painted page 1 from its raster at the wanted scale (the
ZANTOREL_FRAME_STATS lines), less the stamp taken before spawning; each run starts with
fresh settings, so no stored session or recent list is read. mupdf-gl's is its first
window whose centre is no longer black. Median of 5 each, taken in turns. A baseline
program (another build of zantorel) is run in the same turns, so that both ratios come
from the same moments of a shared machine.
"""
import os
import statistics
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no cache folder beside the shared helpers
from pageview_bench import RUNS, first_page_ms, peer_first_ms


def runs_text(values):
    return ", ".join(f"{v:.0f}" for v in values)


def main():
    program, small, large = sys.argv[1], sys.argv[2], sys.argv[3]
    baseline = sys.argv[4] if len(sys.argv) > 4 else None
    with tempfile.TemporaryDirectory() as root:
        for pdf in (small, large):
            ours, base, peer = [], [], []
            for _ in range(RUNS):
                with tempfile.TemporaryDirectory(dir=root) as run:
                    ours.append(first_page_ms(program, pdf, run))
                time.sleep(0.3)
                if baseline:
                    with tempfile.TemporaryDirectory(dir=root) as run:
                        base.append(first_page_ms(baseline, pdf, run))
                    time.sleep(0.3)
                with tempfile.TemporaryDirectory(dir=root) as run:
                    peer.append(peer_first_ms(pdf, run))
                time.sleep(0.3)
            o, p = statistics.median(ours), statistics.median(peer)
            name = os.path.basename(pdf)
            print(f"launch: {name}: page 1 shown after zantorel {o:.0f} ms, mupdf-gl {p:.0f} ms, "
                  f"ratio {o / p:.2f} (aim <= 1.0; runs {runs_text(ours)} ms)")
            if baseline:
                b = statistics.median(base)
                print(f"launch: {name}: baseline {b:.0f} ms, ratio {b / p:.2f} (runs {runs_text(base)} ms)")


if __name__ == "__main__":
    main()
