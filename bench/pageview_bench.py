#!/usr/bin/python3
"""The page view against mupdf-gl on the same PDFs, under Xvfb.

    pageview_bench.py HOST SMALL_PDF LARGE_PDF
    pageview_bench.py --memory ROUNDS LARGE_PDF HOST [HOST...]

HOST is zt_pageview_host, run with ZANTOREL_FRAME_STATS: one JSON line a frame with the
interface thread's CPU time up to the swap, its wall time from the frame's start to the
swap, the monotonic time after the swap, the time spent in render-pool calls, upload
sizes, the current page and the raster memory.

- launch to the first page pixels (median of 5): ours is the first swap that painted
  page 1 from its raster at the wanted scale, less the stamp taken before spawning;
  mupdf-gl's is its first window whose centre is no longer black; `mutool draw -r 96`
  of page 1 for scale;
- scrolling the large PDF at 100 % (wheel notches) and at 400 % (PageDown): our frame
  CPU p50/p95/p99/max, render-pool call time p99, frames that rendered inline, the
  largest single upload; raster memory after the scroll against its budgets; resident
  memory after the same scroll, ours and mupdf-gl's.

With --memory only the resident memory after the 100 % wheel scroll and after the 400 %
PageDown scroll, of each HOST (a build of another commit, say) and of mupdf-gl in turn,
ROUNDS times (PAGEVIEW_SCROLLS=100 or 400: only that scroll), and each host's frames from the
first scroll step to the read.
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no cache folder beside the shared helpers
from shell_bench import Launch, environment, percentile

RUNS = 5
NOTCHES = 600        # wheel notches at 100 %
PAGE_DOWNS = 400     # PageDown presses at 400 %
MIB = 1024 * 1024


def monotonic_ns():
    return time.clock_gettime_ns(time.CLOCK_MONOTONIC)


def frames(path):
    try:
        with open(path) as f:
            return [json.loads(line) for line in f if line.strip()]
    except FileNotFoundError:
        return []


def first_page_ms(host, pdf, root):
    stats = os.path.join(root, "first.jsonl")
    if os.path.exists(stats):
        os.remove(stats)
    env = environment(root)
    env["ZANTOREL_FRAME_STATS"] = stats
    stamp = monotonic_ns()
    proc = subprocess.Popen([host, pdf], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.time() + 120
        while time.time() < deadline:
            exact = [f for f in frames(stats) if f["first_page_exact"]]
            if exact:
                return (exact[0]["swap_monotonic_ns"] - stamp) / 1e6
            time.sleep(0.005)
        raise RuntimeError("page 1 was never painted at its wanted scale")
    finally:
        proc.terminate()
        proc.wait(timeout=30)


def peer_first_ms(pdf, root):
    launch = Launch(["mupdf-gl", pdf], environment(root))
    try:
        launch.wait_mapped()
        return launch.wait_drawn() * 1000
    finally:
        launch.stop()


def mutool_ms(pdf, root):
    start = time.perf_counter()
    subprocess.run(["mutool", "draw", "-q", "-r", "96", "-o", os.path.join(root, "page1.png"), pdf, "1"], check=True)
    return (time.perf_counter() - start) * 1000


def rss_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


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


def scroll_run(host, pdf, root, label, keys_before, zoom=None, button=None, key=None, count=0):
    stats = os.path.join(root, f"{label}.jsonl")
    env = environment(root)
    env["ZANTOREL_FRAME_STATS"] = stats
    ours = Launch([host, pdf], env)
    ours.wait_mapped()
    ours.wait_drawn()
    time.sleep(2)
    start = len(frames(stats))
    scroll(ours, keys_before, button, key, count, stats, zoom)
    our_rss = rss_mib(ours.proc.pid)
    ours.stop()
    peer = Launch(["mupdf-gl", pdf], environment(root))
    peer.wait_mapped()
    peer.wait_drawn()
    time.sleep(2)
    # mupdf-gl zooms with its own keys: "+" four times is about 400 %.
    # For the wheel run it keeps the zoom it opens with.
    peer_keys = ["plus"] * 4 if zoom else []
    scroll(peer, peer_keys, button, key, count)
    peer_rss = rss_mib(peer.proc.pid)
    peer.stop()

    seen = frames(stats)[start:]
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
          f"ratio {our_rss / peer_rss if peer_rss else 0:.2f}")


def memory_mib(pid):
    """Resident memory by kind from /proc/PID/smaps_rollup: anonymous and file-backed."""
    kinds = {}
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            field = line.split()
            if field[0] in ("Rss:", "Anonymous:"):
                kinds[field[0][:-1]] = int(field[1]) / 1024
    return kinds.get("Rss", 0.0), kinds.get("Anonymous", 0.0)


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
    ("100 % wheel", dict(keys=["ctrl+1"], zoom=None), [], dict(button="5", count=NOTCHES)),
    # mupdf-gl zooms with its own keys: "+" four times is about 400 %.
    ("400 % PageDown", dict(keys=[], zoom=4.0), ["plus"] * 4, dict(key="Next", count=PAGE_DOWNS)),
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
        time.sleep(2)
        if stats:
            scroll(launch, ours["keys"], stats=stats, zoom=ours["zoom"], **motion)
        else:
            scroll(launch, peer_keys, **motion)
        if name:
            keep_smaps(launch.proc.pid, name)
        memory = memory_mib(launch.proc.pid)
        if stats and frames_seen is not None:
            frames_seen.append(motion_frames(stats, launch.motion_started_ns))
        return memory
    finally:
        launch.stop()


def read_from_disk(path):
    """Drops a program file from the page cache, so that its first run reads it from the
    disk as mupdf-gl's installed one was. A program just linked is still cached as the
    linker wrote it, and how much of its code a run maps differs from a file read in
    (up to 1 MiB of the host's resident code between two builds of one commit)."""
    fd = os.open(os.path.realpath(path), os.O_RDONLY)
    try:
        os.fsync(fd)
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
    finally:
        os.close(fd)


def memory_rounds(rounds, pdf, hosts):
    """The resident memory after each scroll of MEMORY_SCROLLS, of every host and of
    mupdf-gl, one after the other in each round, so that each round's ratios share the
    machine's load."""
    only = os.environ.get("PAGEVIEW_SCROLLS")
    scrolls = [kind for kind in MEMORY_SCROLLS if not only or kind[0].startswith(only + " ")]
    for host in hosts:
        read_from_disk(host)
    with tempfile.TemporaryDirectory() as root:
        figures = {(kind[0], host): [] for kind in scrolls for host in hosts}
        host_frames = {(kind[0], host): [] for kind in scrolls for host in hosts}
        peer = {kind[0]: [] for kind in scrolls}
        for round_number in range(1, rounds + 1):
            for kind in scrolls:
                label = kind[0]
                tag = label.split()[0]
                line = []
                for number, host in enumerate(hosts):
                    seen = host_frames[(label, host)]
                    rss, anonymous = scrolled_memory([host], pdf, root, kind, os.path.join(root, "memory.jsonl"),
                                                     f"host{number}-{tag}-round{round_number}", seen)
                    figures[(label, host)].append(rss)
                    line.append(f"{host} {rss:.0f} MiB (anonymous {anonymous:.0f}; {describe_frames(seen[-1])})")
                rss, anonymous = scrolled_memory(["mupdf-gl"], pdf, root, kind,
                                                 name=f"mupdf-gl-{tag}-round{round_number}")
                peer[label].append(rss)
                ratios = ", ".join(f"{figures[(label, h)][-1] / rss:.2f}x" for h in hosts)
                print(f"pageview: memory {label} round {round_number}: {'; '.join(line)}; mupdf-gl {rss:.0f} MiB "
                      f"(anonymous {anonymous:.0f}); ratios {ratios}", flush=True)
        for kind in scrolls:
            label = kind[0]
            p = statistics.median(peer[label])
            for host in hosts:
                o = statistics.median(figures[(label, host)])
                print(f"pageview: memory {label} median of {rounds}: {host} {o:.0f} MiB, mupdf-gl {p:.0f} MiB, "
                      f"ratio {o / p:.2f} (aim <= 1.5)")
                seen = [f for f in host_frames[(label, host)] if f]
                if seen:
                    print(f"pageview: frames {label} over {rounds} rounds: {host} CPU p99 median "
                          f"{statistics.median(f['cpu_p99'] for f in seen):.1f} ms, wall p99 median "
                          f"{statistics.median(f['wall_p99'] for f in seen):.1f} ms, wall max "
                          f"{max(f['wall_max'] for f in seen):.1f} ms, frames over 50 ms "
                          f"{' / '.join(str(f['over_50']) for f in seen)} (aim 0)")


def main():
    if sys.argv[1] == "--memory":
        return memory_rounds(int(sys.argv[2]), sys.argv[3], sys.argv[4:])
    host, small, large = sys.argv[1], sys.argv[2], sys.argv[3]
    with tempfile.TemporaryDirectory() as root:
        for pdf in (small, large):
            name = os.path.basename(pdf)
            ours, peer = [], []
            for _ in range(RUNS):
                ours.append(first_page_ms(host, pdf, root))
                time.sleep(0.3)
                peer.append(peer_first_ms(pdf, root))
                time.sleep(0.3)
            tool = mutool_ms(pdf, root)
            o, p = statistics.median(ours), statistics.median(peer)
            print(f"pageview: {name}: launch to page 1 pixels zantorel {o:.0f} ms, mupdf-gl {p:.0f} ms, "
                  f"ratio {o / p:.2f} (aim <= 1.5); mutool draw -r 96 page 1 {tool:.0f} ms (median of {RUNS})")
        scroll_run(host, large, root, "100 % wheel", ["ctrl+1"], button="5", count=NOTCHES)
        scroll_run(host, large, root, "400 % PageDown", [], zoom=4.0, key="Next", count=PAGE_DOWNS)


if __name__ == "__main__":
    main()
