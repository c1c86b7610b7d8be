#!/usr/bin/python3
"""The page view of the program against mupdf-gl on the same PDF, under Xvfb.

    pageview_bench.py PROGRAM LARGE_PDF
    pageview_bench.py --memory ROUNDS LARGE_PDF PROGRAM [PROGRAM...]

PROGRAM is zantorel itself, window, App and all, run with fresh settings and
ZANTOREL_FRAME_STATS: one JSON line a frame with the interface thread's CPU time up to the
swap, its wall time from the frame's start to the swap, the monotonic time after the swap,
the time spent in render-pool calls, upload sizes, the current page, the zoom and the raster
memory.

Both windows are given the same size (WINDOW) once mapped, and both views the same scale:
ours at 100 % (Ctrl+1) or 400 % (Ctrl+plus up to the preset), mupdf-gl by its own zoom key
with a resolution typed before it ("96z", "384z": our 100 % is 96 pixels an inch, mupdf-gl
counts its zoom in pixels an inch too). Then:

- scrolling the PDF at 100 % (wheel notches) and at 400 % (PageDown): our frame CPU
  p50/p95/p99/max, wall p99/max and the frames over 50 ms, render-pool call time p99,
  frames that rendered inline, the largest single upload; raster memory after the scroll
  against its budgets; resident memory after the same scroll, ours and mupdf-gl's.

With --memory only the resident memory after the 100 % wheel scroll and after the 400 %
PageDown scroll, of each PROGRAM (a build of another commit, say) and of mupdf-gl in turn,
ROUNDS times (PAGEVIEW_SCROLLS=100 or 400: only that scroll), and each program's frames from
the first scroll step to the read.

first_page_ms and peer_first_ms time the launch to page 1 (launch_bench.py uses them).
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no cache folder beside the shared helpers
from measured import NotMeasured, run_bench, running  # noqa: E402
from shell_bench import Launch, environment, percentile

RUNS = 5
NOTCHES = 600        # wheel notches at 100 %
PAGE_DOWNS = 400     # PageDown presses at 400 %
MIB = 1024 * 1024
WINDOW = (1280, 900)  # both windows, once mapped
# mupdf-gl's zoom for each of ours: a resolution typed before its "z" key.
PEER_ZOOM_KEYS = {1.0: ["9", "6", "z"], 4.0: ["3", "8", "4", "z"]}


def monotonic_ns():
    return time.clock_gettime_ns(time.CLOCK_MONOTONIC)


def frames(path):
    """The frame records of a ZANTOREL_FRAME_STATS file; read while the program still runs,
    its last line can be one being written, which is left for the next read."""
    try:
        with open(path) as f:
            whole = f.read().split("\n")[:-1]
    except FileNotFoundError:
        return []
    return [json.loads(line) for line in whole if line.strip()]


def first_page_ms(program, pdf, root):
    """Spawn to the first picture in the X server that holds page 1 at its wanted scale:
    the first new picture of the window read after the program's swap of the frame it marks
    `first_page_exact`, read as peer_first_ms reads mupdf-gl's."""
    stats = os.path.join(root, "first.jsonl")
    if os.path.exists(stats):
        os.remove(stats)
    env = environment(root)
    env["ZANTOREL_FRAME_STATS"] = stats

    def exact_swap_ns():
        exact = [f for f in frames(stats) if f["first_page_exact"]]
        return exact[0]["swap_monotonic_ns"] if exact else None

    launch = Launch([program, pdf], env)
    try:
        launch.wait_mapped()
        return launch.wait_shown_after(exact_swap_ns) * 1000
    finally:
        launch.stop()


def peer_first_ms(pdf, root):
    """Spawn to mupdf-gl's first picture in the X server (its first frame shows page 1)."""
    launch = Launch(["mupdf-gl", pdf], environment(root))
    try:
        launch.wait_mapped()
        return launch.wait_shown_after(lambda: 0) * 1000
    finally:
        launch.stop()


def rss_mib(proc, what):
    with open(f"/proc/{running(proc, what)}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    raise NotMeasured(f"{what} has no resident memory to read")


def send(window, args):
    subprocess.run(["xdotool"] + args[:1] + ["--window", str(window.id)] + args[1:], check=True)


def zoom_to(launch, stats, zoom):
    """Ctrl+plus on the keypad until our view reports the zoom."""
    deadline = time.time() + 60
    while time.time() < deadline:
        seen = frames(stats)
        if seen and seen[-1].get("zoom") and seen[-1]["zoom"] >= zoom - 0.01:
            return
        send(launch.window, ["key", "ctrl+KP_Add"])
        time.sleep(0.3)
    raise RuntimeError(f"the view never reached zoom {zoom}")


def scroll(launch, keys_before, button=None, key=None, count=0, stats=None, zoom=None):
    g = launch.window.get_geometry()
    subprocess.run(["xdotool", "windowfocus", "--sync", str(launch.window.id)], check=True)
    subprocess.run(["xdotool", "mousemove", "--window", str(launch.window.id), str(g.width // 2), str(g.height // 2)],
                   check=True)
    for k in keys_before:
        send(launch.window, ["key", k])
        time.sleep(0.2)
    if zoom:
        zoom_to(launch, stats, zoom)
    time.sleep(2)
    launch.motion_started_ns = monotonic_ns()
    for _ in range(count):
        if button:
            send(launch.window, ["click", button])
        else:
            send(launch.window, ["key", key])
        time.sleep(0.02)
    time.sleep(3)


def size_window(launch):
    """Gives the window the bench's size; there is no window manager under Xvfb, so the
    program gets the size as asked."""
    subprocess.run(["xdotool", "windowsize", "--sync", str(launch.window.id), str(WINDOW[0]), str(WINDOW[1])],
                   check=True)


def opened(argv, env):
    launch = Launch(argv, env)
    launch.wait_mapped()
    launch.wait_drawn()
    size_window(launch)
    time.sleep(2)
    return launch


def scroll_run(program, pdf, root, label, keys_before, zoom, button=None, key=None, count=0):
    stats = os.path.join(root, f"{label}.jsonl")
    env = environment(root)
    env["ZANTOREL_FRAME_STATS"] = stats
    ours = opened([program, pdf], env)
    start = len(frames(stats))
    scroll(ours, keys_before, button, key, count, stats, zoom if zoom != 1.0 else None)
    our_rss = rss_mib(ours.proc, "zantorel")
    ours.stop()
    peer = opened(["mupdf-gl", pdf], environment(root))
    scroll(peer, PEER_ZOOM_KEYS[zoom], button, key, count)
    peer_rss = rss_mib(peer.proc, "mupdf-gl")
    peer.stop()

    seen = frames(stats)[start:]
    if not seen:
        raise NotMeasured(f"pageview: {label}: zantorel reported no frames of the scroll")
    cpu = [f["cpu_ns"] / 1e6 for f in seen]
    wall = [f["wall_ns"] / 1e6 for f in seen if "wall_ns" in f]
    pool = [f["pool_call_ns"] / 1e6 for f in seen]
    inline = sum(f["inline_renders"] for f in seen)
    largest = max((f["largest_upload"] for f in seen), default=0)
    last = seen[-1] if seen else {}
    pages = [f["page"] for f in seen if f.get("page")]
    print(f"pageview: {label}: {len(seen)} frames, pages {min(pages, default=0)}..{max(pages, default=0)}, "
          f"zoom {last.get('zoom')}")
    if cpu:
        print(f"pageview: {label}: frame CPU ms p50 {percentile(cpu, 50):.2f}, p95 {percentile(cpu, 95):.2f}, "
              f"p99 {percentile(cpu, 99):.2f}, max {max(cpu):.2f}; pool calls p99 {percentile(pool, 99):.3f} ms; "
              f"inline renders {inline}; largest upload {largest / MIB:.1f} MiB")
    if wall:
        print(f"pageview: {label}: frame wall ms p50 {percentile(wall, 50):.2f}, p99 {percentile(wall, 99):.2f}, "
              f"max {max(wall):.2f}; frames over 50 ms {sum(w > 50 for w in wall)} (aim 0)")
    memory = last.get("raster_memory")
    if memory:
        print(f"pageview: {label}: raster memory after the scroll {json.dumps(memory)}")
    print(f"pageview: {label}: RSS after the scroll zantorel {our_rss:.0f} MiB, mupdf-gl {peer_rss:.0f} MiB, "
          f"ratio {our_rss / peer_rss:.2f} (aim <= 1.5; window {WINDOW[0]}x{WINDOW[1]} both)")


def memory_mib(proc, what):
    """Resident memory by kind from /proc/PID/smaps_rollup: anonymous and file-backed."""
    kinds = {}
    with open(f"/proc/{running(proc, what)}/smaps_rollup") as f:
        for line in f:
            field = line.split()
            if field[0] in ("Rss:", "Anonymous:"):
                kinds[field[0][:-1]] = int(field[1]) / 1024
    if "Rss" not in kinds:
        raise NotMeasured(f"{what} has no resident memory to read")
    return kinds["Rss"], kinds.get("Anonymous", 0.0)


def keep_smaps(pid, name):
    """With PAGEVIEW_SMAPS=DIR, a copy of the process's smaps after the scroll, for a
    breakdown by mapping (tools: bench/smaps_breakdown.py)."""
    folder = os.environ.get("PAGEVIEW_SMAPS")
    if folder:
        os.makedirs(folder, exist_ok=True)
        with open(f"/proc/{pid}/smaps") as f, open(os.path.join(folder, name + ".smaps"), "w") as out:
            out.write(f.read())


# The two scrolls whose resident memory --memory compares: (name, our keys before the
# scroll and zoom, mupdf-gl's keys, the scroll itself).
MEMORY_SCROLLS = (
    ("100 % wheel", dict(keys=["ctrl+1"], zoom=None), PEER_ZOOM_KEYS[1.0], dict(button="5", count=NOTCHES)),
    ("400 % PageDown", dict(keys=[], zoom=4.0), PEER_ZOOM_KEYS[4.0], dict(key="Next", count=PAGE_DOWNS)),
)


def motion_frames(stats, since_ns):
    """Our frames from the first scroll step on, to the read of the memory: CPU p99, wall
    p99 and max in ms, and the frames over 50 ms wall."""
    seen = [f for f in frames(stats) if f.get("swap_monotonic_ns", 0) >= since_ns]
    cpu = [f["cpu_ns"] / 1e6 for f in seen]
    wall = [f["wall_ns"] / 1e6 for f in seen if "wall_ns" in f]
    if not cpu or not wall:
        return None
    return dict(count=len(seen), cpu_p99=percentile(cpu, 99), wall_p99=percentile(wall, 99), wall_max=max(wall),
                over_50=sum(w > 50 for w in wall))


def describe_frames(f):
    return (f"{f['count']} frames, CPU p99 {f['cpu_p99']:.1f} ms, wall p99 {f['wall_p99']:.1f} max "
            f"{f['wall_max']:.1f}, over 50 ms {f['over_50']}") if f else "no frames"


def scrolled_memory(argv, pdf, root, scroll_kind, stats=None, name=None, frames_seen=None):
    """Resident and anonymous memory after the scroll; with `stats`, our frames of the
    scroll go to `frames_seen` (a list)."""
    _, ours, peer_keys, motion = scroll_kind
    env = environment(root)
    if stats:
        env["ZANTOREL_FRAME_STATS"] = stats
        if os.path.exists(stats):
            os.remove(stats)
    launch = Launch(argv + [pdf], env)
    try:
        launch.wait_mapped()
        launch.wait_drawn()
        size_window(launch)
        time.sleep(2)
        if stats:
            scroll(launch, ours["keys"], stats=stats, zoom=ours["zoom"], **motion)
        else:
            scroll(launch, peer_keys, **motion)
        if name:
            keep_smaps(launch.proc.pid, name)
        memory = memory_mib(launch.proc, os.path.basename(argv[0]))
        if stats and frames_seen is not None:
            frames_seen.append(motion_frames(stats, launch.motion_started_ns))
        return memory
    finally:
        launch.stop()


def read_from_disk(path):
    """Drops a program file from the page cache, so that its first run reads it from the
    disk as mupdf-gl's installed one was. A program just linked is still cached as the
    linker wrote it, and how much of its code a run maps differs from a file read in
    (up to 1 MiB of resident code between two builds of one commit)."""
    fd = os.open(os.path.realpath(path), os.O_RDONLY)
    try:
        os.fsync(fd)
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
    finally:
        os.close(fd)


def memory_rounds(rounds, pdf, programs):
    """The resident memory after each scroll of MEMORY_SCROLLS, of every program and of
    mupdf-gl, one after the other in each round, so that each round's ratios share the
    machine's load."""
    only = os.environ.get("PAGEVIEW_SCROLLS")
    scrolls = [kind for kind in MEMORY_SCROLLS if not only or kind[0].startswith(only + " ")]
    for program in programs:
        read_from_disk(program)
    with tempfile.TemporaryDirectory() as root:
        figures = {(kind[0], program): [] for kind in scrolls for program in programs}
        program_frames = {(kind[0], program): [] for kind in scrolls for program in programs}
        peer = {kind[0]: [] for kind in scrolls}
        for round_number in range(1, rounds + 1):
            for kind in scrolls:
                label = kind[0]
                tag = label.split()[0]
                line = []
                for number, program in enumerate(programs):
                    seen = program_frames[(label, program)]
                    rss, anonymous = scrolled_memory([program], pdf, root, kind, os.path.join(root, "memory.jsonl"),
                                                     f"program{number}-{tag}-round{round_number}", seen)
                    figures[(label, program)].append(rss)
                    line.append(f"{program} {rss:.0f} MiB (anonymous {anonymous:.0f}; {describe_frames(seen[-1])})")
                rss, anonymous = scrolled_memory(["mupdf-gl"], pdf, root, kind,
                                                 name=f"mupdf-gl-{tag}-round{round_number}")
                peer[label].append(rss)
                ratios = ", ".join(f"{figures[(label, h)][-1] / rss:.2f}x" for h in programs)
                print(f"pageview: memory {label} round {round_number}: {'; '.join(line)}; mupdf-gl {rss:.0f} MiB "
                      f"(anonymous {anonymous:.0f}); ratios {ratios}", flush=True)
        for kind in scrolls:
            label = kind[0]
            p = statistics.median(peer[label])
            for program in programs:
                o = statistics.median(figures[(label, program)])
                print(f"pageview: memory {label} median of {rounds}: {program} {o:.0f} MiB, mupdf-gl {p:.0f} MiB, "
                      f"ratio {o / p:.2f} (aim <= 1.5)")
                seen = [f for f in program_frames[(label, program)] if f]
                if seen:
                    print(f"pageview: frames {label} over {rounds} rounds: {program} CPU p99 median "
                          f"{statistics.median(f['cpu_p99'] for f in seen):.1f} ms, wall p99 median "
                          f"{statistics.median(f['wall_p99'] for f in seen):.1f} ms, wall max "
                          f"{max(f['wall_max'] for f in seen):.1f} ms, frames over 50 ms "
                          f"{' / '.join(str(f['over_50']) for f in seen)} (aim 0)")


def main():
    if sys.argv[1] == "--memory":
        return memory_rounds(int(sys.argv[2]), sys.argv[3], sys.argv[4:])
    program, large = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as root:
        scroll_run(program, large, root, "100 % wheel", ["ctrl+1"], 1.0, button="5", count=NOTCHES)
        scroll_run(program, large, root, "400 % PageDown", [], 4.0, key="Next", count=PAGE_DOWNS)


if __name__ == "__main__":
    run_bench(main)
