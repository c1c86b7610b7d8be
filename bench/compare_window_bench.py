#!/usr/bin/python3
"""The text comparison as the window runs it, against pdftotext and diff, in the same run, under Xvfb.

    compare_window_bench.py PROGRAM [PAGES] [ROUNDS]

compare_inputs.py makes two versions of a ReportLab document of PAGES pages (1,000; 2% of
the words changed). Each round opens both in PROGRAM with fresh settings and drives it over
the control channel: "doc.compare" shows the Compare Files dialog, and the time runs from
the click on Compare until the count of differences is toasted (the whole documents read,
their words compared, and the pages compared as pictures as the window does). Then the peer
on the same files: pdftotext of both, their words one a line, and diff of the two lists, as
one whole process timed by the wall clock. Rounds alternate ours and the peer (3); printed:
the medians with their spread, the load average, and ours / peer against the aim of at most 2.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no cache folder beside the shared helpers
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "apps", "zantorel", "e2e"))
import control_e2e  # noqa: E402
from measured import run_bench  # noqa: E402
from compare_frames_bench import compare_in_window, compare_inputs  # noqa: E402

AIM = 2.0
# The same peer as bench/compare.sh's: the words of both documents, one a line, and diff.
PEER = ('words() { pdftotext "$1" - | tr -s " \\n\\t\\f" "\\n\\n\\n\\n" > "$2"; }; '
        'words "$0" "$2/a.txt"; words "$1" "$2/b.txt"; diff "$2/a.txt" "$2/b.txt" > /dev/null; true')


def peer_seconds(old, new, root):
    start = time.perf_counter()
    subprocess.run(["bash", "-c", PEER, old, new, root], check=True)
    return time.perf_counter() - start


def spread(values):
    return f"{statistics.median(values):.2f} s ({min(values):.2f}-{max(values):.2f})"


def main():
    program = os.path.abspath(sys.argv[1])
    pages = sys.argv[2] if len(sys.argv) > 2 else "1000"
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    root = tempfile.mkdtemp(prefix="zt_compare_window_")
    try:
        old, new = compare_inputs(root, pages)
        ours, peer, load, notice = [], [], [os.getloadavg()[0]], ""
        for n in range(rounds):
            run_root = os.path.join(root, f"round{n}")
            os.makedirs(run_root)
            took, notice, _ = compare_in_window(program, run_root, old, new)
            ours.append(took)
            peer.append(peer_seconds(old, new, run_root))
            load.append(os.getloadavg()[0])
        ratio = statistics.median(ours) / statistics.median(peer)
        print(f"compare window: {pages} pages each, \"{notice}\", median of {rounds} rounds (load "
              f"{min(load):.1f}-{max(load):.1f} on {os.cpu_count()} cores): Compare to its toast {spread(ours)}, "
              f"pdftotext of both + diff {spread(peer)}; ours / peer {ratio:.2f} (aim <= {AIM:g})")
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    run_bench(main)
