#!/usr/bin/python3
"""Page drawing at DPI, in interleaved rounds:

    render_bench.py BENCH_RENDER FILE FIRST LAST DPI [ROUNDS]

- `mutool draw` of the pages to PNM files;
- one synchronous renderer (bench_render sync);
- the render pool (bench_render pool, as many workers as the program's pool takes);
- the machine's own ceiling for parallel drawing: the same pages split over as many
  independent bench_render sync processes as the pool has workers, started together
  (nothing shared at all: memory bandwidth and clock limits show here).

Every side is timed twice: as a whole process by the wall clock from its start to its exit
(start-up, reading and the process's end included; the split processes from the first
start to the last exit), and from after the file is read, as bench_render times itself (the
split processes: the slowest of them). The pool's aims compare like with like from after
the read, since a whole process also counts the kernel taking one address space apart at
exit, which the split processes do side by side and the window never does; the
whole-process figures are printed beside them. Medians of ROUNDS (3) with the spread, the
load average beside them, and the ratios against their aims: synchronous / mutool <= 1.1
(whole processes, as mutool is one), pool throughput / synchronous >= 4, the pool's
throughput as a share of the split processes' >= 95 %.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

from measured import NotMeasured, run_bench


def workers():
    """The pool's worker count for this machine, as bench_render's pool takes it."""
    cores = os.cpu_count() or 4
    return min(8, max(2, cores)) - 1


def timed(argv, out=None):
    start = time.perf_counter()
    done = subprocess.run(argv, stdout=subprocess.PIPE if out is not None else subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True)
    took = time.perf_counter() - start
    if done.returncode != 0:
        raise NotMeasured(f"render: {' '.join(argv)} failed (exit {done.returncode}): {done.stderr.strip()[-300:]}")
    if out is not None:
        out.append(float(done.stdout.strip()))
    return took


def split_wall(bench, pdf, first, last, dpi, count, inside):
    """The wall time of the split processes, from the first start to the last exit; the
    slowest process's own time after its read goes to INSIDE."""
    pages = last - first + 1
    share = (pages + count - 1) // count
    start = time.perf_counter()
    running = [subprocess.Popen([bench, pdf, str(a), str(min(a + share - 1, last)), str(dpi), "sync"],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
               for a in range(first, last + 1, share)]
    own = []
    for p in running:
        out, err = p.communicate()
        if p.returncode != 0:
            raise NotMeasured(f"render: a split process failed (exit {p.returncode}): {err.strip()[-300:]}")
        own.append(float(out.strip()))
    took = time.perf_counter() - start
    inside.append(max(own))
    return took


def spread(values):
    return f"{statistics.median(values):.2f} s ({min(values):.2f}-{max(values):.2f})"


def main():
    bench, pdf = sys.argv[1], sys.argv[2]
    first, last, dpi = int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
    rounds = int(sys.argv[6]) if len(sys.argv) > 6 else 3
    count = workers()
    wall = {name: [] for name in ("mutool", "sync", "pool", "split")}
    inside = {"sync": [], "pool": [], "split": []}
    load = [os.getloadavg()[0]]
    with tempfile.TemporaryDirectory() as tmp:
        for _ in range(rounds):
            wall["mutool"].append(timed(["mutool", "draw", "-q", "-c", "rgb", "-r", str(dpi), "-F", "pnm", "-o",
                                         os.path.join(tmp, "page%d.pnm"), pdf, f"{first}-{last}"]))
            for name in ("sync", "pool"):
                wall[name].append(timed([bench, pdf, str(first), str(last), str(dpi), name], inside[name]))
            wall["split"].append(split_wall(bench, pdf, first, last, dpi, count, inside["split"]))
            load.append(os.getloadavg()[0])
    m = {name: statistics.median(values) for name, values in wall.items()}
    own = {name: statistics.median(values) for name, values in inside.items()}
    pages = last - first + 1
    print(f"render: {pages} pages at {dpi} dpi, median of {rounds} interleaved rounds "
          f"(load {min(load):.1f}-{max(load):.1f} on {os.cpu_count()} cores); whole processes: mutool draw "
          f"{spread(wall['mutool'])}, synchronous renderer {spread(wall['sync'])}, pool of {count} "
          f"{spread(wall['pool'])}, {count} independent processes {spread(wall['split'])}; from after the read: "
          f"synchronous {spread(inside['sync'])}, pool {spread(inside['pool'])}, the slowest of the "
          f"{count} processes {spread(inside['split'])}")
    print(f"render: synchronous / mutool draw = {m['sync'] / m['mutool']:.2f} (aim <= 1.1)")
    print(f"render: whole processes: pool throughput / synchronous {m['sync'] / m['pool']:.2f}x, "
          f"{count} independent processes {m['sync'] / m['split']:.2f}x, the pool's share of theirs "
          f"{100 * m['split'] / m['pool']:.0f} %")
    print(f"render: from after the read: pool throughput / synchronous = {own['sync'] / own['pool']:.2f}x (aim >= 4)")
    print(f"render: from after the read: {count} independent processes = {own['sync'] / own['split']:.2f}x the "
          f"synchronous renderer; the pool's throughput as a share of theirs = "
          f"{100 * own['split'] / own['pool']:.0f} % (aim >= 95 %)")

if __name__ == "__main__":
    run_bench(main)
