#!/usr/bin/python3
"""Page drawing at DPI, every figure a whole process timed by the wall clock from its start
to its exit, start-up and reading included, in interleaved rounds:

    render_bench.py BENCH_RENDER FILE FIRST LAST DPI [ROUNDS]

- `mutool draw` of the pages to PNM files;
- one synchronous renderer (bench_render sync);
- the render pool (bench_render pool, as many workers as the program's pool takes);
- the machine's own ceiling for parallel drawing: the same pages split over as many
  independent bench_render sync processes as the pool has workers, started together,
  timed from the first start to the last exit (nothing shared at all: memory bandwidth
  and clock limits show here).

Medians of ROUNDS (3) with the spread, the load average beside them, and the ratios
against their aims: synchronous / mutool <= 1.1, pool throughput / synchronous >= 4, the
pool's throughput as a share of the split processes' >= 95 %. The seconds bench_render
prints itself (after its read) are shown for the pool and the synchronous renderer.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time


def workers():
    """The pool's worker count for this machine, as bench_render's pool takes it."""
    cores = os.cpu_count() or 4
    return min(8, max(2, cores)) - 1


def timed(argv, out=None):
    start = time.perf_counter()
    done = subprocess.run(argv, stdout=subprocess.PIPE if out is not None else subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, text=True, check=True)
    took = time.perf_counter() - start
    if out is not None:
        out.append(float(done.stdout.strip()))
    return took


def split_wall(bench, pdf, first, last, dpi, count):
    pages = last - first + 1
    share = (pages + count - 1) // count
    start = time.perf_counter()
    running = [subprocess.Popen([bench, pdf, str(a), str(min(a + share - 1, last)), str(dpi), "sync"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
               for a in range(first, last + 1, share)]
    for p in running:
        if p.wait() != 0:
            sys.exit("render: a split process failed")
    return time.perf_counter() - start


def spread(values):
    return f"{statistics.median(values):.2f} s ({min(values):.2f}-{max(values):.2f})"


def main():
    bench, pdf = sys.argv[1], sys.argv[2]
    first, last, dpi = int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
    rounds = int(sys.argv[6]) if len(sys.argv) > 6 else 3
    count = workers()
    wall = {name: [] for name in ("mutool", "sync", "pool", "split")}
    inside = {"sync": [], "pool": []}
    load = [os.getloadavg()[0]]
    with tempfile.TemporaryDirectory() as tmp:
        for _ in range(rounds):
            wall["mutool"].append(timed(["mutool", "draw", "-q", "-c", "rgb", "-r", str(dpi), "-F", "pnm", "-o",
                                         os.path.join(tmp, "page%d.pnm"), pdf, f"{first}-{last}"]))
            for name in ("sync", "pool"):
                wall[name].append(timed([bench, pdf, str(first), str(last), str(dpi), name], inside[name]))
            wall["split"].append(split_wall(bench, pdf, first, last, dpi, count))
            load.append(os.getloadavg()[0])
    m = {name: statistics.median(values) for name, values in wall.items()}
    pages = last - first + 1
    print(f"render: {pages} pages at {dpi} dpi, whole processes, median of {rounds} interleaved rounds "
          f"(load {min(load):.1f}-{max(load):.1f} on {os.cpu_count()} cores): mutool draw {spread(wall['mutool'])}, "
          f"synchronous renderer {spread(wall['sync'])}, pool of {count} {spread(wall['pool'])}, "
          f"{count} independent processes {spread(wall['split'])}; after the read, as bench_render times itself: "
          f"synchronous {statistics.median(inside['sync']):.2f} s, pool {statistics.median(inside['pool']):.2f} s")
    print(f"render: synchronous / mutool draw = {m['sync'] / m['mutool']:.2f} (aim <= 1.1)")
    print(f"render: pool throughput / synchronous = {m['sync'] / m['pool']:.2f}x (aim >= 4)")
    print(f"render: {count} independent processes = {m['sync'] / m['split']:.2f}x the synchronous renderer; "
          f"the pool's throughput as a share of theirs = {100 * m['split'] / m['pool']:.0f} % (aim >= 95 %)")


if __name__ == "__main__":
    main()
