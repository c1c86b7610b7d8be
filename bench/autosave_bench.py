#!/usr/bin/python3
"""The autosave of a large PDF and the file watcher, in the real window under Xvfb.

    autosave_bench.py PROGRAM BENCH_AUTOSAVE BIG_PDF SMALL_PDF

- BENCH_AUTOSAVE (bench_autosave.cpp) times the autosave's own work on BIG_PDF with one
  page turned (the frame's part and the job's part, best of three) against `cp` of the
  file into the same folder, best of three; aim <= 1.5. `dd conv=fsync` is shown beside
  it, since the recovery store syncs what it writes.
- PROGRAM opens BIG_PDF with ZANTOREL_AUTOSAVE_SECONDS and ZANTOREL_FRAME_STATS; once a
  page is turned, the frames from the end of the edit until the snapshot is in the
  recovery folder are taken, with a scroll running meanwhile; the longest against the
  aim of < 16.7 ms. The snapshot is checked with qpdf --check.
- PROGRAM opens 20 copies of SMALL_PDF; after they are open the file watcher thread's
  CPU time over 10 idle seconds is read from /proc (reported; near 0 is wanted), with
  the whole process's beside it.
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
from pageview_bench import frames  # noqa: E402
from shell_bench import percentile  # noqa: E402
from window_bench import end_program  # noqa: E402

RUNS = 3
RATIO_AIM = 1.5
FRAME_AIM_MS = 16.7
AUTOSAVE_SECONDS = 5
WATCHED = 20
IDLE_SECONDS = 10
TICKS = os.sysconf("SC_CLK_TCK")


def monotonic_ns():
    return time.clock_gettime_ns(time.CLOCK_MONOTONIC)


def timed(argv):
    t0 = time.perf_counter()
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - t0


def work_against_cp(bench, big, root):
    folder = os.path.join(root, "store")
    os.makedirs(folder, mode=0o700)
    out = subprocess.run([bench, big, folder], capture_output=True, text=True, check=True).stdout.strip()
    # "frame F ms, job J ms, total T ms, snapshot B bytes"
    fields = out.replace(",", "").split()
    frame_ms, job_ms, total_ms = float(fields[1]), float(fields[4]), float(fields[7])
    copy = os.path.join(folder, "copy.pdf")
    cp, synced = [], []
    for _ in range(RUNS):
        cp.append(timed(["cp", big, copy]))
        os.remove(copy)
        synced.append(timed(["dd", f"if={big}", f"of={copy}", "bs=4M", "conv=fsync"]))
        os.remove(copy)
    size = os.path.getsize(big)
    best_cp, best_synced = min(cp), min(synced)
    ratio = total_ms / 1000 / best_cp
    print(f"autosave: {size / 1e6:.0f} MB PDF, one page turned: ours frame part {frame_ms:.1f} ms + job part "
          f"{job_ms:.1f} ms = {total_ms / 1000:.3f} s ({out.split('snapshot ')[-1]}); cp {best_cp:.3f} s, ratio "
          f"{ratio:.2f} (aim <= {RATIO_AIM}{'' if ratio <= RATIO_AIM else ', OVER'}); dd conv=fsync "
          f"{best_synced:.3f} s, ratio {total_ms / 1000 / best_synced:.2f}")
    shutil.rmtree(folder, ignore_errors=True)


def active(state):
    return next((d for d in state["documents"] if d["active"]), None)


def snapshots(root):
    found = []
    for folder, _, names in os.walk(os.path.join(root, "data")):
        found += [os.path.join(folder, n) for n in names if n.endswith(".pdf")]
    return found


def scroll(state, notch):
    width, height = int(state["window"]["width"]), int(state["window"]["height"])
    subprocess.run(["xdotool", "mousemove", str(width // 2), str(height // 2), "click", "5" if notch % 2 else "4"],
                   check=False)


def window_autosave(program, big, root):
    home = os.path.join(root, "window")
    os.makedirs(home)
    stats = os.path.join(home, "frames.jsonl")
    pdf = os.path.join(home, "big.pdf")
    shutil.copyfile(big, pdf)
    pages = int(subprocess.run(["qpdf", "--show-npages", pdf], capture_output=True, text=True).stdout)
    proc, details, _ = control_e2e.start(program, home, [pdf], extra_env={
        "ZANTOREL_FRAME_STATS": stats, "ZANTOREL_AUTOSAVE_SECONDS": str(AUTOSAVE_SECONDS)})
    try:
        c = control_e2e.Client(details["port"], details["token"])
        c.wait_until(lambda s: (active(s) or {}).get("pages") == pages and s["active"]["pages_on_screen"],
                     timeout=300)
        time.sleep(1)
        c.request("ui.command", {"id": "page.rotate"})
        c.wait_until(lambda s: active(s)["dirty"] and not s["progress"], timeout=120)
        edited = monotonic_ns()
        deadline = time.monotonic() + 120
        notch = 0
        state = c.state()
        while not snapshots(home) and time.monotonic() < deadline:
            notch += 1
            scroll(state, notch)
            time.sleep(0.02)
        written = monotonic_ns()
        time.sleep(0.3)
        found = snapshots(home)
        if not found:
            print("autosave: window: no snapshot within 120 s, FAILED")
            return
        seen = [f for f in frames(stats) if edited <= f["swap_monotonic_ns"] <= written + 100_000_000]
        wall = [f["wall_ns"] / 1e6 for f in seen]
        cpu = [f["cpu_ns"] / 1e6 for f in seen]
        time.sleep(2)  # the snapshot is whole once its metadata is beside it
        check = subprocess.run(["qpdf", "--check", found[0]], capture_output=True)
        print(f"autosave: window: {len(seen)} frames from the edit until the snapshot was written "
              f"({(written - edited) / 1e9:.2f} s, interval {AUTOSAVE_SECONDS} s): wall ms p99 {percentile(wall, 99):.1f}, "
              f"longest {max(wall):.1f} (aim < {FRAME_AIM_MS}{'' if max(wall) < FRAME_AIM_MS else ', OVER'}); "
              f"interface CPU ms p99 {percentile(cpu, 99):.1f}, longest {max(cpu):.1f}; snapshot "
              f"{os.path.getsize(found[0]) / 1e6:.0f} MB, qpdf --check {'ok' if check.returncode in (0, 3) else 'FAILED'}")
    finally:
        end_program(proc)  # the turned document is unsaved: ended without its quit prompt


def process_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def thread_seconds(pid, name):
    """utime + stime of the named threads in seconds, from schedstat's nanoseconds when there."""
    total = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/comm") as f:
                if f.read().strip() != name:
                    continue
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                total += int(f.read().split()[0])
        except FileNotFoundError:
            continue
    return total / 1e9


def watcher_idle(program, small, root):
    home = os.path.join(root, "watch")
    os.makedirs(home)
    files = []
    for i in range(WATCHED):
        path = os.path.join(home, f"watched-{i:02d}.pdf")
        shutil.copyfile(small, path)
        files.append(path)
    proc, details, _ = control_e2e.start(program, home, files)
    try:
        c = control_e2e.Client(details["port"], details["token"])
        c.wait_until(lambda s: len(s["documents"]) == WATCHED and not s["progress"], timeout=120)
        time.sleep(3)
        pid = proc.pid
        names = set()
        for tid in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{tid}/comm") as f:
                names.add(f.read().strip())
        if "zantorel-watch" not in names:
            print(f"autosave: watcher: no zantorel-watch thread among {sorted(names)}, FAILED")
            return
        w0, p0 = thread_seconds(pid, "zantorel-watch"), process_ticks(pid)
        time.sleep(IDLE_SECONDS)
        w1, p1 = thread_seconds(pid, "zantorel-watch"), process_ticks(pid)
        print(f"autosave: watcher: {WATCHED} files open, {IDLE_SECONDS} idle seconds: zantorel-watch thread CPU "
              f"{(w1 - w0) * 1000:.1f} ms ({(w1 - w0) / IDLE_SECONDS * 100:.3f} % of a core); the whole process "
              f"{(p1 - p0) / TICKS * 1000:.0f} ms")
    finally:
        end_program(proc, c)


def main():
    program, bench, big, small = sys.argv[1:5]
    what = sys.argv[5] if len(sys.argv) > 5 else "all"
    root = tempfile.mkdtemp(prefix="zt_autosave_")
    try:
        if what in ("all", "work"):
            work_against_cp(bench, big, root)
        if what in ("all", "window"):
            window_autosave(program, big, root)
        if what in ("all", "watch"):
            watcher_idle(program, small, root)
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
