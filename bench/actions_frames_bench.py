#!/usr/bin/python3
"""Frames of the real window while the Action Wizard's "Mark as Confidential" runs over
copies of pgfmanual.pdf, under Xvfb.

    actions_frames_bench.py PROGRAM [COPIES]

PROGRAM runs with ZANTOREL_FRAME_STATS (one JSON line a frame: the interface thread's CPU
time up to the swap, the frame's wall time) and a scripted file dialog (a build with the
test hooks), and is driven over the control channel: the wizard opens, "Mark as
Confidential" is chosen and started; the dialog answers with the copies and an empty
folder. The frames swapped from Start until the run's final message are taken, while the
pointer moves over the window so that frames keep coming besides the run's own 200 ms
repaints. Printed: the frame count, the interface thread's CPU p50, p99 and longest
against the aim of a p99 under 16.7 ms, the run's time, and the machine's load average.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no cache folder beside the shared helpers
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "apps", "zantorel", "e2e"))
import control_e2e  # noqa: E402
from measured import run_bench  # noqa: E402
from ocr_frames_bench import figures  # noqa: E402
from pageview_bench import frames  # noqa: E402
from window_bench import end_program  # noqa: E402

AIM_MS = 16.7
MANUAL = "/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf"


def widget(c, label):
    for w in c.request("ui.inspect")["widgets"]:
        if w.get("label") == label:
            return w
    return None


def click(c, label):
    c.wait_until(lambda s: widget(c, label) is not None, timeout=30)
    c.click(id=widget(c, label)["id"])


def main():
    program = os.path.abspath(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    root = tempfile.mkdtemp(prefix="zt_actions_frames_")
    try:
        copies = []
        for i in range(count):
            copy = os.path.join(root, f"copy{i + 1}.pdf")
            shutil.copyfile(MANUAL, copy)
            copies.append(copy)
        out = os.path.join(root, "out")
        os.makedirs(out)
        script = os.path.join(root, "dialogs.jsonl")
        with open(script, "w") as f:
            f.write(json.dumps({"paths": copies}) + "\n")
            f.write(json.dumps({"paths": [out]}) + "\n")
        os.environ["ZANTOREL_FILE_DIALOG"] = "script:" + script
        stats = os.path.join(root, "frames.jsonl")
        os.environ["ZANTOREL_FRAME_STATS"] = stats
        proc, details, _ = control_e2e.start(program, root)
        c = None
        try:
            c = control_e2e.Client(details["port"], details["token"])
            c.request("ui.command", {"id": "actions.wizard"})
            c.wait_until(lambda s: s["dialog"] == "ActionWizard", timeout=30)
            click(c, "Mark as Confidential")
            width, height = (int(v) for v in (c.state()["window"]["width"], c.state()["window"]["height"]))
            start = time.monotonic_ns()
            click(c, "Start")
            moves = 0
            while True:
                notice = c.state()["notice"] or ""
                if notice.startswith("Mark as Confidential: "):
                    break
                control_e2e.check(time.monotonic_ns() - start < 1200e9, f"no message within 1200 s: {notice}")
                c.request("ui.move", {"x": width // 3 + (moves % 40) * 8, "y": height // 2})
                moves += 1
                time.sleep(0.01)
            end = time.monotonic_ns()
            control_e2e.check(notice == f"Mark as Confidential: {count} files done", f"the message: {notice}")
            for name in sorted(os.listdir(out)):
                checked = subprocess.run(["qpdf", "--check", os.path.join(out, name)], capture_output=True)
                control_e2e.check(checked.returncode == 0, f"qpdf --check {name}")
            seen = [f for f in frames(stats) if start <= f["swap_monotonic_ns"] <= end]
            control_e2e.check(len(seen) >= 10, f"only {len(seen)} frames while the action ran")
            f = figures(seen)
            print(f"actions frames: Mark as Confidential over {count} copies of pgfmanual.pdf in "
                  f"{(end - start) / 1e9:.1f} s: {f['frames']} frames, interface thread CPU p50 {f['p50']:.2f} ms, "
                  f"p99 {f['p99']:.2f} ms (aim < {AIM_MS} ms), longest {f['longest']:.2f} ms; "
                  f"longest wall {f['wall_longest']:.1f} ms")
            load = os.getloadavg()
            print(f"actions frames: load average {load[0]:.2f} {load[1]:.2f} {load[2]:.2f} on {os.cpu_count()} cores")
        finally:
            end_program(proc, c)
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    run_bench(main)
