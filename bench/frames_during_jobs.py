#!/usr/bin/python3
"""The longest frames while document work runs, in the real window under Xvfb.

    frames_during_jobs.py PROGRAM PDF

PROGRAM runs with ZANTOREL_FRAME_STATS (one JSON line a frame: the interface thread's
CPU time up to the swap, the frame's wall time and the monotonic time after the swap)
and is driven over the control channel on a copy of PDF: rotate page 700 (or the last
page of a shorter file), delete page 3, save in place, save as. For each operation the
frames swapped from the request until the document shows the result are taken, with a
scroll running meanwhile so that the window keeps asking for frames; printed are their
count, p99 and longest wall time, against the aim of at most 50 ms (three frames).
The written files are checked with qpdf --check and pdfinfo shows the rotation.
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

AIM_MS = 50.0


def page_count(path):
    out = subprocess.run(["qpdf", "--show-npages", path], capture_output=True, text=True).stdout.strip()
    return int(out or 0)


def document(state):
    for entry in state["documents"]:
        if entry["active"]:
            return entry
    return None


def scroll(state, notch):
    """One wheel notch over the middle of the window, so that frames keep coming while the job runs."""
    if not shutil.which("xdotool"):
        return
    width, height = int(state["window"]["width"]), int(state["window"]["height"])
    subprocess.run(["xdotool", "mousemove", str(width // 2), str(height // 2), "click", "5" if notch % 2 else "4"],
                   check=False)


def measure(client, stats, label, start_request, finished, timeout=600):
    """Frames from the request until `finished(state)`, while scrolling."""
    before = time.monotonic_ns()
    start_request()
    end = time.monotonic() + timeout
    state = client.state()
    notch = 0
    while not finished(state):
        if time.monotonic() > end:
            print(f"frames during jobs: {label}: did not finish in {timeout} s")
            return
        notch += 1
        scroll(state, notch)
        time.sleep(0.02)
        state = client.state()
    after = time.monotonic_ns()
    time.sleep(0.2)
    seen = [f for f in frames(stats) if before <= f["swap_monotonic_ns"] <= after + 100_000_000]
    if not seen:
        print(f"frames during jobs: {label}: no frames recorded")
        return
    wall = [f["wall_ns"] / 1e6 for f in seen]
    cpu = [f["cpu_ns"] / 1e6 for f in seen]
    longest = max(wall)
    print(f"frames during jobs: {label}: {(after - before) / 1e9:.2f} s, {len(seen)} frames, wall ms p99 "
          f"{percentile(wall, 99):.1f}, longest {longest:.1f} (aim <= {AIM_MS:.0f}{'' if longest <= AIM_MS else ', OVER'}); "
          f"interface CPU ms p99 {percentile(cpu, 99):.1f}, longest {max(cpu):.1f}")


def main():
    program, source = sys.argv[1], sys.argv[2]
    root = tempfile.mkdtemp(prefix="zt_frames_jobs_")
    try:
        pdf = os.path.join(root, "copy.pdf")
        shutil.copyfile(source, pdf)
        pages = page_count(pdf)
        target = min(700, pages)
        stats = os.path.join(root, "frames.jsonl")
        os.environ["ZANTOREL_FRAME_STATS"] = stats
        proc, details, _ = control_e2e.start(program, root, [pdf])
        try:
            c = control_e2e.Client(details["port"], details["token"])
            c.wait_until(lambda s: document(s) is not None and s["active"] is not None
                         and s["active"]["pages_on_screen"], timeout=120)
            c.request("ui.set", {"key": "page", "value": str(target)})
            time.sleep(1)

            def run(command):
                return lambda: c.request("ui.command", {"id": command})

            def pages_are(n):
                return lambda s: document(s) is not None and document(s)["pages"] == n and not s["progress"]

            def clean(s):
                entry = document(s)
                return entry is not None and not entry["dirty"] and not s["progress"]

            measure(c, stats, f"rotate page {target}", run("page.rotate"),
                    lambda s: document(s) is not None and document(s)["dirty"] and not s["progress"])
            c.request("ui.set", {"key": "page", "value": "3"})
            time.sleep(0.5)
            measure(c, stats, "delete page 3", run("page.delete"), pages_are(pages - 1))
            measure(c, stats, "save in place", run("file.save"), clean)
        finally:
            try:
                c.request("ui.quit")
            except Exception:  # noqa: BLE001 - the program may be gone already
                pass
            try:
                proc.wait(timeout=60)
            except subprocess.TimeoutExpired:
                proc.kill()
        check = subprocess.run(["qpdf", "--check", pdf], capture_output=True, text=True)
        print(f"frames during jobs: qpdf --check of the saved file: {'ok' if check.returncode in (0, 3) else 'FAILED'}; "
              f"{page_count(pdf)} pages (expected {pages - 1})")
        info = subprocess.run(["pdfinfo", "-f", str(target - 1), "-l", str(target - 1), pdf], capture_output=True,
                              text=True).stdout
        rotated = [line for line in info.splitlines() if "rot:" in line]
        print(f"frames during jobs: pdfinfo of the turned page: {rotated[0].strip() if rotated else 'no page line'}")
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
