#!/usr/bin/python3
"""Frames of the real window while the optimiser makes a smaller copy, under Xvfb.

    optimize_frames_bench.py PROGRAM [ROUNDS]

A PDF of large photos is made with reportlab: each page draws a 3000 x 2000 RGB picture
10 x 6.7 in, so that at 300 ppi every image is downsampled and recompressed. PROGRAM runs
with ZANTOREL_FRAME_STATS (one JSON line a frame: the interface thread's CPU time up to
the swap, the frame's wall time) and is driven over the control channel: each round opens
a fresh copy of the file and starts the run, by "Reduce file size" in odd rounds and by
the PDF Optimizer's OK in even ones; the frames swapped from the start until the run has
offered its copy (the save dialog is asked for it) are taken. The pointer moves over the
window meanwhile so that frames keep coming besides the run's own repaints. The save
dialog is then answered: a scripted one (builds with the test hooks) at once, zenity by
pressing Return on its suggested name; the saved copy must pass qpdf --check. Printed per
round and over all rounds: the frame count, the interface thread's CPU p50, p99 and
longest against the aim of a p99 under 16.7 ms, the longest wall time, and the machine's
load average.
"""
import json
import os
import re
import shutil
import signal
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
from optimize_e2e import labels, progress_label  # noqa: E402
from pageview_bench import frames  # noqa: E402
from window_bench import end_program  # noqa: E402

AIM_MS = 16.7
PAGES = 4
WIDTH, HEIGHT = 3000, 2000


def photo(index):
    """A photo-like RGB picture: smooth gradients under grain, different on every page."""
    from PIL import Image, ImageChops

    def channel(gradient, angle, sigma):
        base = gradient.rotate(angle + 37 * index).resize((WIDTH, HEIGHT), Image.BICUBIC)
        return ImageChops.blend(base, Image.effect_noise((WIDTH, HEIGHT), sigma), 0.2)

    linear, radial = Image.linear_gradient("L"), Image.radial_gradient("L")
    return Image.merge("RGB", (channel(linear, 0, 40), channel(radial, 90, 30), channel(linear, 200, 50)))


def make_photos(path):
    from reportlab import rl_config
    from reportlab.lib.utils import ImageReader
    from reportlab.pdfgen import canvas

    rl_config.useA85 = 0
    page_w, page_h = 11 * 72, 8 * 72
    pdf = canvas.Canvas(path, pagesize=(page_w, page_h))
    for index in range(PAGES):
        pdf.drawImage(ImageReader(photo(index)), 36, 48, width=720, height=480)
        pdf.drawString(36, 24, f"Photo {index + 1}")
        pdf.showPage()
    pdf.save()


def line(name, f):
    return (f"optimize frames: {name}: {f['frames']} frames, interface thread CPU p50 {f['p50']:.2f} ms, "
            f"p99 {f['p99']:.2f} ms (aim < {AIM_MS} ms), longest {f['longest']:.2f} ms; "
            f"longest wall {f['wall_longest']:.1f} ms")


def zenity_child(pid):
    """The zenity the program started for its save dialog, if one runs."""
    children = []
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/children") as f:
                children += [int(c) for c in f.read().split()]
        except FileNotFoundError:
            continue
    for child in children:
        try:
            with open(f"/proc/{child}/comm") as f:
                if f.read().strip() == "zenity":
                    return child
        except FileNotFoundError:
            continue
    return None


class SaveDialog:
    """The copy's save dialog, scripted or zenity's, and its answer."""

    def __init__(self, script, pid):
        self.script, self.pid = script, pid

    def asked(self):
        try:
            with open(self.script + ".log") as f:
                return sum(1 for line in f if line.strip())
        except FileNotFoundError:
            return 0

    def offered(self, asked_before):
        return self.asked() > asked_before or zenity_child(self.pid) is not None

    def answer(self, c, expected_name):
        """Saves the copy under its suggested name and returns the saved copy's path."""
        zenity = zenity_child(self.pid)
        if zenity is not None:
            window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(zenity)],
                                    capture_output=True, text=True, timeout=30).stdout.split()
            control_e2e.check(window, "zenity's save dialog has no window")
            subprocess.run(["xdotool", "windowfocus", "--sync", window[-1]], check=True, timeout=30)
            time.sleep(0.5)  # the file chooser fills in its suggested name after it shows
            subprocess.run(["xdotool", "key", "Return"], check=True, timeout=30)
        try:
            state = c.wait_until(lambda s: (s["notice"] or "").startswith("Saved ")
                                 and f"{expected_name}: " in s["notice"], timeout=60)
        finally:
            if zenity is not None and zenity_child(self.pid) == zenity:
                os.kill(zenity, signal.SIGTERM)
        return state["notice"][len("Saved "):state["notice"].index(f"{expected_name}: ") + len(expected_name)]


RUN_STAGE = re.compile("Optimizing\u2026 (removing user data|image [0-9]+ of [0-9]+|cleaning up"
                       "|merging identical objects|writing the copy)")


def start_run(c, by_dialog):
    if not by_dialog:
        return time.monotonic_ns(), c.request("ui.command", {"id": "optimize.reduce"})
    c.request("ui.command", {"id": "optimize.advanced"})
    c.wait_until(lambda s: s["dialog"] == "Optimize" and "Audit space usage\u2026" in labels(c), timeout=30)
    # The state names the dialog before a frame has drawn its buttons.
    c.wait_until(lambda s: any(w.get("label") == "OK" and w["clickable"] and w["enabled"]
                               for w in c.request("ui.inspect", {"limit": 2000, "query": "OK"})["widgets"]), timeout=30)
    start = time.monotonic_ns()
    c.click(label="OK")
    return start, None


def optimize_round(c, stats, dialog, pdf, by_dialog):
    name = os.path.basename(pdf)
    control_e2e.check(c.request("ui.open", {"path": pdf}) is not None, f"ui.open {name}")
    c.wait_until(lambda s: any(d["name"] == name and d["active"] for d in s["documents"]), timeout=60)
    width, height = (int(v) for v in (c.state()["window"]["width"], c.state()["window"]["height"]))
    asked_before = dialog.asked()
    start, reply = start_run(c, by_dialog)
    control_e2e.check(reply in (None, {"ran": "optimize.reduce"}), f"optimize.reduce: {reply}")
    stages, moves = set(), 0
    while True:
        state = c.state()
        if progress_label(state):
            stages.add(progress_label(state))
        elif dialog.offered(asked_before):
            break
        control_e2e.check(not (state["notice"] or "").startswith(("Couldn't optimize", "Optimization cancelled")),
                          f"the run ended without a copy: {state['notice']}")
        control_e2e.check(time.monotonic_ns() - start < 300e9, f"no copy within 300 s: {state['notice']}")
        c.request("ui.move", {"x": width // 3 + (moves % 40) * 8, "y": height // 2})
        moves += 1
        time.sleep(0.01)
    end = time.monotonic_ns()
    # A fast build can be past the images before a state is read: whatever stages were seen are the run's.
    control_e2e.check(all(RUN_STAGE.fullmatch(s) for s in stages), f"the run's stages: {sorted(stages)}")
    stem = os.path.splitext(name)[0]
    copy = dialog.answer(c, f"{stem} ({'optimized' if by_dialog else 'reduced'}).pdf")
    checked = subprocess.run(["qpdf", "--check", copy], capture_output=True, text=True)
    control_e2e.check(checked.returncode == 0, f"qpdf --check {copy}: {checked.stdout[-300:]}")
    control_e2e.check(os.path.getsize(copy) < os.path.getsize(pdf), f"{copy} is not smaller than {name}")
    seen = [f for f in frames(stats) if start <= f["swap_monotonic_ns"] <= end]
    control_e2e.check(len(seen) >= 10, f"only {len(seen)} frames while the copy was made")
    return seen, (end - start) / 1e9, os.path.getsize(copy)


def main():
    program = os.path.abspath(sys.argv[1])  # the program starts in the bench's own folder
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 6
    root = tempfile.mkdtemp(prefix="zt_optimize_frames_")
    try:
        photos = os.path.join(root, "photos.pdf")
        make_photos(photos)
        copies = []
        for r in range(rounds):
            copy = os.path.join(root, f"photos-{r + 1}.pdf")
            shutil.copyfile(photos, copy)
            copies.append(copy)
        # A scripted save dialog answers with the suggested name in this folder, and
        # zenity opens in the program's working folder: the copies stay in it.
        script = os.path.join(root, "dialogs.jsonl")
        with open(script, "w") as f:
            for r, copy in enumerate(copies):
                kind = "optimized" if r % 2 else "reduced"
                f.write(json.dumps({"paths": [os.path.join(root, f"photos-{r + 1} ({kind}).pdf")]}) + "\n")
        os.environ["ZANTOREL_FILE_DIALOG"] = "script:" + script
        stats = os.path.join(root, "frames.jsonl")
        os.environ["ZANTOREL_FRAME_STATS"] = stats
        os.chdir(root)
        proc, details, _ = control_e2e.start(program, root)
        c = None
        try:
            c = control_e2e.Client(details["port"], details["token"])
            dialog = SaveDialog(script, proc.pid)
            everything = []
            for r, copy in enumerate(copies):
                by_dialog = r % 2 == 1
                seen, seconds, size = optimize_round(c, stats, dialog, copy, by_dialog)
                how = "PDF Optimizer OK" if by_dialog else "Reduce file size"
                print(line(f"{os.path.basename(copy)}, {how} ({PAGES} pages, {os.path.getsize(copy)} \u2192 {size} "
                           f"bytes in {seconds:.1f} s)", figures(seen)))
                everything += seen
            print(line(f"all {rounds} rounds", figures(everything)))
            load = os.getloadavg()
            print(f"optimize frames: load average {load[0]:.2f} {load[1]:.2f} {load[2]:.2f} on {os.cpu_count()} cores")
        finally:
            end_program(proc, c)
    finally:
        os.chdir(HERE)
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    run_bench(main)
