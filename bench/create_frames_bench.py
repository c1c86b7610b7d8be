#!/usr/bin/python3
"""The window's frames while "Create PDF from images" builds a document of 50 JPEGs.

    create_frames_bench.py PROGRAM JPEG...

PROGRAM runs under ZANTOREL_FRAME_STATS (one JSON line a frame: the interface thread's
CPU time up to the swap and the frame's wall time), started with --create-images and the
pictures. "Create" is clicked over the control channel, which then asks for the state
every 50 ms (each request is served in a frame) until the new document is open. The
frames from the click to one second after the tab appeared are reported: count, CPU
p50/p99/max and wall p99/max (aim: CPU p99 < 16.7 ms), and the time the build took.
With ZT_BENCH_SHOW_FRAMES set, each frame's swap time after the click and its CPU time too.
"""
import os
import shutil
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no cache folder beside the shared helpers
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "apps", "zantorel", "e2e"))
import control_e2e  # noqa: E402
from measured import run_bench  # noqa: E402
from pageview_bench import frames  # noqa: E402
from shell_bench import percentile  # noqa: E402


def main():
    program, pictures = sys.argv[1], sys.argv[2:]
    root = tempfile.mkdtemp(prefix="zt_create_frames_")
    stats = os.path.join(root, "frames.jsonl")
    os.environ["ZANTOREL_FRAME_STATS"] = stats
    proc, details, _ = control_e2e.start(program, root, ["--create-images", *pictures])
    try:
        client = control_e2e.Client(details["port"], details["token"])
        client.wait_until(lambda s: s["dialog"] == "CreateImages", timeout=300)
        # The state names the dialog a frame before its widgets are drawn: Create is clicked once a frame
        # has drawn it enabled, and the frames are counted from there.
        client.wait_until(lambda s: any(
            w.get("label") == "Create" and w["clickable"] and w["enabled"]
            for w in client.request("ui.inspect", {"limit": 2000, "query": "Create"})["widgets"]), timeout=60)
        before = len(frames(stats))
        clicked = time.monotonic()
        client.click(label="Create")
        state = client.wait_until(lambda s: len(s["documents"]) == 1, timeout=900)
        built = time.monotonic() - clicked
        pages = state["documents"][0]["pages"]
        settle = time.monotonic() + 1
        while time.monotonic() < settle:
            client.state()
            time.sleep(0.05)
        during = frames(stats)[before:]
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        shutil.rmtree(root, ignore_errors=True)
    cpu = [f["cpu_ns"] / 1e6 for f in during]
    if os.environ.get("ZT_BENCH_SHOW_FRAMES"):
        print([(round((f["swap_monotonic_ns"] / 1e9 - clicked), 3), round(f["cpu_ns"] / 1e6, 1)) for f in during],
              "built", round(built, 3))
    wall = [f["wall_ns"] / 1e6 for f in during]
    control_e2e.check(cpu, "create frames: no frames logged")
    print(f"create frames: {len(pictures)} JPEGs to {pages} pages in {built:.2f} s, {len(cpu)} frames; "
          f"frame CPU p50 {percentile(cpu, 50):.2f}, p99 {percentile(cpu, 99):.2f}, max {max(cpu):.2f} ms "
          f"(aim p99 < 16.7); wall p99 {percentile(wall, 99):.2f}, max {max(wall):.2f} ms")


if __name__ == "__main__":
    run_bench(main)
