#!/usr/bin/python3
"""Launch of zantorel to page 1's pixels against mupdf-gl on the same PDFs, under Xvfb.

    launch_bench.py PROGRAM SMALL_PDF LARGE_PDF

Ours is the first swap that painted page 1 from its raster at the wanted scale (the
ZANTOREL_FRAME_STATS lines), less the stamp taken before spawning; each run starts with
fresh settings, so no stored session or recent list is read. mupdf-gl's is its first
window whose centre is no longer black. Median of 5 each, taken in turns.
"""
import os
import statistics
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no cache folder beside the shared helpers
from pageview_bench import RUNS, first_page_ms, peer_first_ms


def main():
    program, small, large = sys.argv[1], sys.argv[2], sys.argv[3]
    with tempfile.TemporaryDirectory() as root:
        for pdf in (small, large):
            ours, peer = [], []
            for _ in range(RUNS):
                with tempfile.TemporaryDirectory(dir=root) as run:
                    ours.append(first_page_ms(program, pdf, run))
                time.sleep(0.3)
                with tempfile.TemporaryDirectory(dir=root) as run:
                    peer.append(peer_first_ms(pdf, run))
                time.sleep(0.3)
            o, p = statistics.median(ours), statistics.median(peer)
            print(f"launch: {os.path.basename(pdf)}: page 1 shown after zantorel {o:.0f} ms, mupdf-gl {p:.0f} ms, "
                  f"ratio {o / p:.2f} (aim <= 1.0; runs {', '.join(f'{v:.0f}' for v in ours)} ms)")


if __name__ == "__main__":
    main()
