#!/usr/bin/python3
"""The autosave of a large PDF and the file watcher, in the real window under Xvfb.

    autosave_bench.py PROGRAM BENCH_AUTOSAVE BIG_PDF SMALL_PDF

- BENCH_AUTOSAVE (bench_autosave.cpp) times the autosave's own work on BIG_PDF with one
  page turned (the frame's part and the job's part, best of three) against
  `dd conv=fsync` of the snapshot's bytes into the same folder, best of three, as the
  recovery store syncs what it writes; interleaved rounds, by median; aim <= 1.5. `cp`
  of the same bytes is shown beside it.
- PROGRAM opens BIG_PDF with ZANTOREL_AUTOSAVE_SECONDS and ZANTOREL_FRAME_STATS; once a
  page is turned, the frames from the end of the edit until the snapshot is in the
  recovery folder are taken, with a scroll running meanwhile; their p99 against the
  aim of < 16.7 ms. The snapshot is checked with qpdf --check. Each such run is followed
  by the same scroll for as long with no autosave due, in WINDOW_ROUNDS rounds; with
  ZT_BENCH_BASELINE_PROGRAM set, that program (an older build) takes its turn in each
  round after PROGRAM.
- PROGRAM opens 20 copies of SMALL_PDF; after they are open the file watcher thread's
  CPU time over 10 idle seconds is read from /proc (reported; near 0 is wanted), with
  the whole process's beside it.
"""
import os
import shutil
import statistics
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
from measured import NotMeasured, page_count, run_bench, running  # noqa: E402

RUNS = 3
ROUNDS = 5
WINDOW_ROUNDS = 3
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


def snapshot_work(bench, big, folder):
    """One bench_autosave run: its best turn's frame part, job part and total in ms, and
    the snapshot file it left in `folder`."""
    out = subprocess.run([bench, big, folder], capture_output=True, text=True, check=True).stdout.strip()
    # "frame F ms, job J ms, total T ms, snapshot B bytes"
    fields = out.replace(",", "").split()
    written = [os.path.join(folder, n) for n in os.listdir(folder) if n.endswith(".pdf")]
    return float(fields[1]), float(fields[4]), float(fields[7]), written[0]


def best_of(argv, runs, then=None):
    best = None
    for _ in range(runs):
        took = timed(argv)
        if then:
            then()
        best = took if best is None else min(best, took)
    return best


def work_against_dd(bench, big, root):
    """The snapshot's work against `dd conv=fsync` of the snapshot's own bytes (the
    recovery store syncs what it writes, as dd does), in interleaved rounds: each round
    one bench_autosave run (best of its three turns) and then the best of three dd runs;
    `cp` of the same bytes, which syncs nothing, beside it."""
    folder = os.path.join(root, "store")
    os.makedirs(folder, mode=0o700)
    copy = os.path.join(folder, "copy.bin")
    ours, frame_part, job_part, synced, copied, load = [], [], [], [], [], [os.getloadavg()[0]]
    size = 0
    for _ in range(ROUNDS):
        frame_ms, job_ms, total_ms, snapshot = snapshot_work(bench, big, folder)
        size = os.path.getsize(snapshot)
        ours.append(total_ms / 1000)
        frame_part.append(frame_ms)
        job_part.append(job_ms)
        synced.append(best_of(["dd", f"if={snapshot}", f"of={copy}", "bs=4M", "conv=fsync"], RUNS,
                              lambda: os.remove(copy)))
        copied.append(best_of(["cp", snapshot, copy], RUNS, lambda: os.remove(copy)))
        load.append(os.getloadavg()[0])
    o, d, c = statistics.median(ours), statistics.median(synced), statistics.median(copied)
    ratio = o / d
    per_round = [a / b for a, b in zip(ours, synced)]
    print(f"autosave: {size / 1e6:.0f} MB snapshot of a {os.path.getsize(big) / 1e6:.0f} MB PDF, one page turned, "
          f"median of {ROUNDS} interleaved rounds (load {min(load):.1f}-{max(load):.1f}): ours frame part "
          f"{statistics.median(frame_part):.1f} ms + job part {statistics.median(job_part):.1f} ms = {o:.3f} s "
          f"({min(ours):.3f}-{max(ours):.3f}); dd conv=fsync of the same bytes {d:.3f} s ({min(synced):.3f}-"
          f"{max(synced):.3f}), ratio {ratio:.2f} (aim <= {RATIO_AIM}{'' if ratio <= RATIO_AIM else ', OVER'}; rounds "
          f"{min(per_round):.2f}-{max(per_round):.2f}); cp, which syncs nothing, {c:.3f} s, ratio {o / c:.2f}")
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


def window_run(program, big, root, name, autosave_seconds, scroll_seconds=None):
    """One window on BIG_PDF with one page turned and a scroll from the end of the edit:
    until the autosave's snapshot is in the recovery folder (`scroll_seconds` None), else
    for `scroll_seconds` with no autosave due. Returns the frames of that stretch (wall and
    interface CPU in ms), its length in seconds and the snapshot written, if any."""
    home = os.path.join(root, name)
    os.makedirs(home)
    stats = os.path.join(home, "frames.jsonl")
    pdf = os.path.join(home, "big.pdf")
    shutil.copyfile(big, pdf)
    pages = page_count(pdf)
    proc, details, _ = control_e2e.start(program, home, [pdf], extra_env={
        "ZANTOREL_FRAME_STATS": stats, "ZANTOREL_AUTOSAVE_SECONDS": str(autosave_seconds)})
    try:
        c = control_e2e.Client(details["port"], details["token"])
        c.wait_until(lambda s: (active(s) or {}).get("pages") == pages and s["active"]["pages_on_screen"],
                     timeout=300)
        time.sleep(1)
        c.request("ui.command", {"id": "page.rotate"})
        c.wait_until(lambda s: active(s)["dirty"] and not s["progress"], timeout=120)
        edited = monotonic_ns()
        until = time.monotonic() + (scroll_seconds if scroll_seconds is not None else 120)
        notch = 0
        state = c.state()
        while (scroll_seconds is not None or not snapshots(home)) and time.monotonic() < until:
            notch += 1
            scroll(state, notch)
            time.sleep(0.02)
        written = monotonic_ns()
        time.sleep(0.3)
        found = snapshots(home)
        seen = [f for f in frames(stats) if edited <= f["swap_monotonic_ns"] <= written + 100_000_000]
        snapshot = None
        if found:
            # The snapshot is whole once its metadata is beside it and nothing is still being written there.
            folder = os.path.dirname(found[0])
            meta = found[0][:-len(".pdf")] + ".json"
            deadline = time.monotonic() + 60
            while not os.path.exists(meta) or any(n.endswith(".tmp") for n in os.listdir(folder)):
                control_e2e.check(time.monotonic() < deadline,
                                  f"the snapshot's metadata did not come beside it within 60 s: {os.listdir(folder)}")
                time.sleep(0.1)
            snapshot = os.path.join(root, name + ".pdf")
            shutil.copyfile(found[0], snapshot)
        return ([f["wall_ns"] / 1e6 for f in seen], [f["cpu_ns"] / 1e6 for f in seen], (written - edited) / 1e9,
                snapshot)
    finally:
        end_program(proc)  # the turned document is unsaved: ended without its quit prompt
        shutil.rmtree(home, ignore_errors=True)


def window_autosave(programs, big, root):
    """The window's frames while its autosave writes the snapshot, and the same scroll for
    as long with no autosave due, in turns, for each program (this build first, then the
    baseline, when one is given), ROUNDS rounds; the aim is on this build's frames with
    the snapshot."""
    figures = {(label, kind): [] for label, _ in programs for kind in ("snapshot", "quiet")}
    loads = [os.getloadavg()[0]]
    for round_no in range(1, WINDOW_ROUNDS + 1):
        for label, program in programs:
            wall, cpu, seconds, snapshot = window_run(program, big, root, f"{label}-{round_no}-snapshot",
                                                      AUTOSAVE_SECONDS)
            if snapshot is None:
                raise NotMeasured(f"autosave: window: {label}: no snapshot within 120 s")
            check = subprocess.run(["qpdf", "--check", snapshot], capture_output=True)
            if check.returncode not in (0, 3):
                raise NotMeasured(f"autosave: window: {label}: the snapshot fails qpdf --check")
            size = os.path.getsize(snapshot)
            os.remove(snapshot)
            quiet_wall, quiet_cpu, _, _ = window_run(program, big, root, f"{label}-{round_no}-quiet", 100_000,
                                                     scroll_seconds=seconds)
            loads.append(os.getloadavg()[0])
            figures[(label, "snapshot")].append(percentile(wall, 99))
            figures[(label, "quiet")].append(percentile(quiet_wall, 99))
            print(f"autosave: window round {round_no} {label}: with the snapshot {len(wall)} frames in {seconds:.2f} s, "
                  f"wall ms p99 {percentile(wall, 99):.1f}, longest {max(wall):.1f}, interface CPU p99 "
                  f"{percentile(cpu, 99):.1f}; the same scroll with none {len(quiet_wall)} frames, wall p99 "
                  f"{percentile(quiet_wall, 99):.1f}, longest {max(quiet_wall):.1f}, interface CPU p99 "
                  f"{percentile(quiet_cpu, 99):.1f}; snapshot {size / 1e6:.0f} MB, qpdf --check "
                  f"{'ok' if check.returncode in (0, 3) else 'FAILED'}; load {os.getloadavg()[0]:.1f}")
    for label, _ in programs:
        with_ = figures[(label, "snapshot")]
        quiet = figures[(label, "quiet")]
        median = statistics.median(with_)
        aim = "" if label != programs[0][0] else (
            f" (aim < {FRAME_AIM_MS}{'' if median < FRAME_AIM_MS else ', OVER'})")
        print(f"autosave: window: {label}: wall p99 with the snapshot, median of {WINDOW_ROUNDS} rounds "
              f"{median:.1f} ms ({min(with_):.1f}-{max(with_):.1f}){aim}; the same scroll with none "
              f"{statistics.median(quiet):.1f} ms ({min(quiet):.1f}-{max(quiet):.1f}); load "
              f"{min(loads):.1f}-{max(loads):.1f}")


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
            raise NotMeasured(f"autosave: watcher: no zantorel-watch thread among {sorted(names)}")
        w0, p0 = thread_seconds(pid, "zantorel-watch"), process_ticks(pid)
        time.sleep(IDLE_SECONDS)
        # An ended process's threads use no more time: read only while it runs.
        w1, p1 = thread_seconds(running(proc, "zantorel"), "zantorel-watch"), process_ticks(pid)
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
            work_against_dd(bench, big, root)
        if what in ("all", "window"):
            programs = [("this build", program)]
            if os.environ.get("ZT_BENCH_BASELINE_PROGRAM"):
                programs.append(("baseline", os.environ["ZT_BENCH_BASELINE_PROGRAM"]))
            window_autosave(programs, big, root)
        if what in ("all", "watch"):
            watcher_idle(program, small, root)
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    run_bench(main)
