#!/usr/bin/python3
"""Page pictures exported from the real window against pdftoppm, in the same run, under Xvfb.

    export_pages_bench.py PROGRAM PDF [PAGES] [ROUNDS]

The first PAGES pages (200) of PDF are cut out with qpdf. Each round times two whole
processes on them: PROGRAM started with the document, its Export dialog opened by
"export.image" at its defaults (150 dpi, PNG), Export answered by the scripted folder
dialog, waited for until the notice counts the pictures, then asked to quit; and
`pdftoppm -r 150 -png`. The best wall time of each is kept and the ratio ours/peer printed
against the aim of at most 1.5. PROGRAM runs with ZANTOREL_FRAME_STATS; the frames swapped
while the pictures were written give the interface thread's CPU p50, p99 and longest
against the aim of a p99 under 16.7 ms. The pictures are checked: as many files as pages,
the first of pdftoppm's size. The folder is answered by the scripted file dialog, so PROGRAM
must be built with the test hooks (-DZT_TEST_HOOKS=ON); a build without them is refused at
once.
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
from export_e2e import widget_id  # noqa: E402
from pageview_bench import frames  # noqa: E402
from shell_bench import percentile  # noqa: E402
from window_bench import end_program  # noqa: E402

AIM_RATIO = 1.5
AIM_P99_MS = 16.7


def peer_round(pdf, folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    start = time.monotonic()
    done = subprocess.run(["pdftoppm", "-r", "150", "-png", pdf, os.path.join(folder, "p")])
    seconds = time.monotonic() - start
    control_e2e.check(done.returncode == 0, "pdftoppm failed")
    return seconds


def ours_round(program, pdf, pages, root, folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    home = os.path.join(root, "home")
    shutil.rmtree(home, ignore_errors=True)
    os.makedirs(home)
    script = os.path.join(root, "dialogs.jsonl")
    with open(script, "w") as f:
        f.write(json.dumps({"paths": [folder]}) + "\n")
    stats = os.path.join(root, "frames.jsonl")
    if os.path.exists(stats):
        os.remove(stats)
    start = time.monotonic()
    proc, details, _ = control_e2e.start(program, home, [pdf], {"ZANTOREL_FILE_DIALOG": "script:" + script,
                                                                "ZANTOREL_FRAME_STATS": stats})
    c = None
    try:
        c = control_e2e.Client(details["port"], details["token"])
        name = os.path.basename(pdf)
        c.wait_until(lambda s: any(d["name"] == name and d["active"] for d in s["documents"]), timeout=60)
        c.request("ui.command", {"id": "export.image"})
        c.wait_until(lambda s: (s["dialog"] or "").startswith("Export(") and widget_id(c, "Export", "Button"),
                     timeout=30)
        width, height = (int(c.state()["window"][k]) for k in ("width", "height"))
        clicked = time.monotonic_ns()
        c.click(id=widget_id(c, "Export", "Button"))
        expected = f"Exported {pages} images to {folder}"
        errors = os.path.join(home, "program.err")
        moves = 0
        while True:
            state = c.state()
            if state["notice"] == expected:
                break
            control_e2e.check(time.monotonic() - start < 900, f"no end of the export: {state['notice']!r}")
            with open(errors, errors="replace") as f:
                control_e2e.check("this build has no scripted file dialog" not in f.read(),
                                  "the program was built without the test hooks (-DZT_TEST_HOOKS=ON)")
            c.request("ui.move", {"x": width // 3 + (moves % 40) * 8, "y": height // 2})
            moves += 1
            time.sleep(0.02)
        ended = time.monotonic_ns()
        end_program(proc, c)
        c = None
        seconds = time.monotonic() - start
    finally:
        if c is not None or proc.poll() is None:
            end_program(proc, c)
    seen = [f for f in frames(stats) if clicked <= f["swap_monotonic_ns"] <= ended]
    control_e2e.check(len(seen) >= 10, f"only {len(seen)} frames while the pictures were written")
    return seconds, [f["cpu_ns"] / 1e6 for f in seen]


def size_of(path):
    return subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True).stdout


def main():
    program, source = sys.argv[1], sys.argv[2]
    pages = int(sys.argv[3]) if len(sys.argv) > 3 else 200
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 2
    root = tempfile.mkdtemp(prefix="zt_export_pages_")
    try:
        pdf = os.path.join(root, "Pages.pdf")
        cut = subprocess.run(["qpdf", source, "--pages", ".", f"1-{pages}", "--", pdf])
        control_e2e.check(cut.returncode == 0, "qpdf --pages")
        ours_folder, peer_folder = os.path.join(root, "ours"), os.path.join(root, "peer")
        ours_times, peer_times, cpu = [], [], []
        for _ in range(rounds):
            seconds, frame_cpu = ours_round(program, pdf, pages, root, ours_folder)
            ours_times.append(seconds)
            cpu += frame_cpu
            peer_times.append(peer_round(pdf, peer_folder))
        files = sorted(os.listdir(ours_folder))
        control_e2e.check(len(files) == pages, f"{len(files)} pictures for {pages} pages")
        first_peer = sorted(os.listdir(peer_folder))[0]
        control_e2e.check(size_of(os.path.join(ours_folder, "Pages_page_1.png")) ==
                          size_of(os.path.join(peer_folder, first_peer)), "page 1 differs in size from pdftoppm's")
        ours, peer = min(ours_times), min(peer_times)
        print(f"export pages: {pages} pages at 150 dpi PNG, whole process: ours {ours:.2f} s, "
              f"pdftoppm -r 150 -png {peer:.2f} s, ours/peer {ours / peer:.2f} (aim <= {AIM_RATIO})")
        print(f"export pages: {len(cpu)} frames while exporting, interface thread CPU p50 {percentile(cpu, 50):.2f} ms, "
              f"p99 {percentile(cpu, 99):.2f} ms (aim < {AIM_P99_MS} ms), longest {max(cpu):.2f} ms")
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    run_bench(main)
