#!/usr/bin/python3
"""Round trips over the control channel, under Xvfb.

    control_bench.py PROGRAM

- "ui.screenshot" of the whole window (request to reply with the PNG in Base64) against
  `import -window root png:-` on the same display (median of 20 each);
- an idle "ui.state" round trip (median of 50), with a document open so that the state
  carries the page view of its tab, against the frame CPU times the program logs under
  zantorel::frame at trace.
"""
import os
import re
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "apps", "zantorel", "e2e"))
import control_e2e  # noqa: E402
from measured import NotMeasured, run_bench  # noqa: E402

RUNS = 20
DOCUMENT = "/usr/share/doc/texlive-doc/generic/xypic/xyguide.pdf"
STATE_RUNS = 50


def frame_times(root):
    values = []
    for folder, _, names in os.walk(root):
        for name in names:
            try:
                with open(os.path.join(folder, name), errors="replace") as f:
                    values += [int(m) / 1000 for m in re.findall(r"frame \d+ cpu_us (\d+)", f.read())]
            except OSError:
                pass
    return values


def main():
    program = sys.argv[1]
    root = control_e2e.scratch_folder("zt_control_bench_")
    os.environ["ZANTOREL_LOG"] = "warn,zantorel::frame=trace"
    proc, details, _ = control_e2e.start(program, root)
    try:
        client = control_e2e.Client(details["port"], details["token"])
        client.wait_until(lambda s: s["window"]["width"] > 0)
        ours, peer = [], []
        for _ in range(RUNS):
            start = time.perf_counter()
            shot = client.request("ui.screenshot")
            ours.append(time.perf_counter() - start)
            if not shot.get("png_base64"):
                raise NotMeasured(f"control: ui.screenshot answered no picture: {sorted(shot)}")
            start = time.perf_counter()
            subprocess.run(["import", "-window", "root", "png:-"], check=True, stdout=subprocess.DEVNULL)
            peer.append(time.perf_counter() - start)
        state = []
        if not os.path.exists(DOCUMENT):
            raise NotMeasured(f"control: {DOCUMENT} missing (scripts/install-deps installs it)")
        client.request("ui.open", {"path": DOCUMENT})
        client.wait_until(lambda s: s["active"] is not None and s["active"]["pages_on_screen"], timeout=60)
        time.sleep(1)
        for _ in range(STATE_RUNS):
            start = time.perf_counter()
            client.state()
            state.append(time.perf_counter() - start)
        client.request("ui.quit")
        proc.wait(timeout=30)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    ms = lambda values: statistics.median(values) * 1000
    print(f"control: screenshot {ms(ours):.1f} ms, import -window root {ms(peer):.1f} ms (median of {RUNS}); "
          f"ratio {statistics.median(ours) / statistics.median(peer):.2f}")
    frames = frame_times(root)
    if not frames:
        raise NotMeasured("control: the program logged no frame times under zantorel::frame")
    print(f"control: idle ui.state round trip with a page view {ms(state):.2f} ms (median of {STATE_RUNS}); "
          f"median frame CPU {statistics.median(frames):.2f} ms")


if __name__ == "__main__":
    run_bench(main)
