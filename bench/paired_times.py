#!/usr/bin/python3
"""Times two whole processes in turn, A B A B ..., so that both meet the same load of a
shared machine, and prints one line: the medians and spreads of their wall times, the
median of the pairwise ratios A / B against an aim, and both peak resident sizes.
With --figure it also prints a line for the table that bench/run-all gathers:
figure<TAB>work<TAB>ours / peer<TAB>aim<TAB>verdict.

Usage: paired_times.py [--runs N] [--aim X] [--figure WORK] -- A... --vs B...
A and B are commands (no shell: write sh -c '...' for a pipe or two steps).
"""
import os
import statistics
import subprocess
import sys
import time

from measured import not_measured


def run_once(command):
    start = time.monotonic()
    child = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.monotonic() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    error = child.stderr.read().decode(errors="replace")
    child.stderr.close()
    if child.returncode != 0:
        not_measured("paired_times: %s exited with %d: %s" % (" ".join(command), child.returncode, error.strip()[:400]))
    return wall, usage.ru_maxrss


def main():
    args = sys.argv[1:]
    runs, aim, figure = 7, None, None
    while args and args[0] != "--":
        if args[0] == "--runs":
            runs = int(args[1])
        elif args[0] == "--aim":
            aim = float(args[1])
        elif args[0] == "--figure":
            figure = args[1]
        else:
            sys.exit(__doc__)
        args = args[2:]
    if not args or "--vs" not in args:
        sys.exit(__doc__)
    split = args.index("--vs")
    ours, peer = args[1:split], args[split + 1:]
    run_once(ours)  # warm-up of both: the files in the page cache
    run_once(peer)
    ours_walls, peer_walls, ratios, ours_peak, peer_peak = [], [], [], 0, 0
    for _ in range(runs):
        a, a_rss = run_once(ours)
        b, b_rss = run_once(peer)
        ours_walls.append(a)
        peer_walls.append(b)
        ratios.append(a / b)
        ours_peak, peer_peak = max(ours_peak, a_rss), max(peer_peak, b_rss)
    ratio = statistics.median(ratios)
    verdict = "" if aim is None else ("met" if ratio <= aim else "NOT MET")
    load = os.getloadavg()[0]
    print("ours %.0f ms (%.0f-%.0f), %s %.0f ms (%.0f-%.0f), %d pairs at load %.1f: ours / %s = %.2f (pairs %.2f-%.2f)%s; "
          "peak RSS %d MiB against %d MiB" % (
              statistics.median(ours_walls) * 1000, min(ours_walls) * 1000, max(ours_walls) * 1000,
              os.path.basename(peer[0]), statistics.median(peer_walls) * 1000, min(peer_walls) * 1000,
              max(peer_walls) * 1000, runs, load, os.path.basename(peer[0]), ratio, min(ratios), max(ratios),
              "" if aim is None else " (aim <= %g) %s" % (aim, verdict), ours_peak // 1024, peer_peak // 1024))
    if figure:
        print("figure\t%s\t%.2f\t<= %g\t%s" % (figure, ratio, aim if aim is not None else 0, verdict))


if __name__ == "__main__":
    main()
