#!/usr/bin/python3
"""The longest frames while document work runs, in the real window under Xvfb.

    frames_during_jobs.py PROGRAM PDF [INSERTED_PDF] [SCREENSHOT_DIR]

PROGRAM runs with ZANTOREL_FRAME_STATS (one JSON line a frame: the interface thread's
CPU time up to the swap, the frame's wall time and the monotonic time after the swap)
and is driven over the control channel on a copy of PDF: rotate page 700 (or the last
page of a shorter file), delete page 3, undo and redo the deletion, save in place, save
as, insert INSERTED_PDF (16 pages: xyguide.pdf) and save, split into single pages into a
folder, extract pages 1-50 into a new tab and save that. The file dialogs are answered by
a script. For each operation the frames swapped from the request until the window shows
the result are taken, with a scroll running meanwhile so that the window keeps asking for
frames; printed are their count, p99 and longest wall time, against the aim of at most
50 ms (three frames), and the interface thread's CPU time. The same scroll for 3 s with
no operation running comes first, as the baseline of what the window draws anyway.
Every written file is checked with qpdf --check and qpdf --show-npages, pdfinfo shows
the rotation, the split folder holds one file a page. A screenshot is taken while the
split runs, with the progress notice the window reports then (saved in SCREENSHOT_DIR
when given).
"""
import base64
import json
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
from measured import NotMeasured, page_count, run_bench  # noqa: E402

AIM_MS = 50.0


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
            raise NotMeasured(f"frames during jobs: {label}: did not finish in {timeout} s")
        notch += 1
        scroll(state, notch)
        time.sleep(0.02)
        state = client.state()
    after = time.monotonic_ns()
    time.sleep(0.2)
    seen = [f for f in frames(stats) if before <= f["swap_monotonic_ns"] <= after + 100_000_000]
    if not seen:
        raise NotMeasured(f"frames during jobs: {label}: no frames recorded")
    wall = [f["wall_ns"] / 1e6 for f in seen]
    cpu = [f["cpu_ns"] / 1e6 for f in seen]
    longest = max(wall)
    print(f"frames during jobs: {label}: {(after - before) / 1e9:.2f} s, {len(seen)} frames, wall ms p99 "
          f"{percentile(wall, 99):.1f}, longest {longest:.1f} (aim <= {AIM_MS:.0f}{'' if longest <= AIM_MS else ', OVER'}); "
          f"interface CPU ms p99 {percentile(cpu, 99):.1f}, longest {max(cpu):.1f}; the longest frame's CPU "
          f"{phases(max(seen, key=lambda f: f['wall_ns']))}; load {os.getloadavg()[0]:.1f}")


def phases(frame):
    """A frame's interface thread CPU by step, in ms: logic, interface, drawing."""
    return "/".join(f"{frame.get(k, 0) / 1e6:.1f}" for k in ("logic_cpu_ns", "ui_cpu_ns", "render_cpu_ns")) + \
        " ms (logic/interface/drawing)"


def qpdf_report(label, path, expected_pages):
    check = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
    pages = page_count(path)
    fine = check.returncode in (0, 3) and pages == expected_pages
    print(f"frames during jobs: {label}: qpdf --check {'ok' if check.returncode in (0, 3) else 'FAILED'}, "
          f"{pages} pages (expected {expected_pages}){'' if fine else ', WRONG'}")
    if not fine:
        raise NotMeasured(f"frames during jobs: {label}: the written file is not what the operation timed")


def split_files_report(folder, expected):
    names = sorted(os.listdir(folder))
    failed = [n for n in names
              if subprocess.run(["qpdf", "--check", os.path.join(folder, n)], capture_output=True).returncode
              not in (0, 3) or page_count(os.path.join(folder, n)) != 1]
    print(f"frames during jobs: split folder: {len(names)} files (expected {expected}), "
          f"{len(names) - len(failed)} of one page that qpdf accepts{'' if not failed and len(names) == expected else ', WRONG'}")
    if failed or len(names) != expected:
        raise NotMeasured("frames during jobs: the split wrote files that are not the pages it timed")


def scripted_dialogs(root):
    """Whether the program took the scripted file dialog (builds with the test hooks do)."""
    with open(os.path.join(root, "program.err")) as f:
        return "has no scripted file dialog" not in f.read()


def labels(c):
    return [w.get("label") for w in c.request("ui.inspect")["widgets"] if w.get("label")]


def main():
    program, source = sys.argv[1], sys.argv[2]
    inserted = sys.argv[3] if len(sys.argv) > 3 else ""
    shots = sys.argv[4] if len(sys.argv) > 4 else None
    root = tempfile.mkdtemp(prefix="zt_frames_jobs_")
    try:
        pdf = os.path.join(root, "copy.pdf")
        shutil.copyfile(source, pdf)
        pages = page_count(pdf)
        target = min(700, pages)
        inserted_pages = page_count(inserted) if inserted else 0
        saved_as = os.path.join(root, "saved as.pdf")
        split_folder = os.path.join(root, "split")
        os.makedirs(split_folder)
        extracted = os.path.join(root, "extract.pdf")
        script = os.path.join(root, "dialogs.jsonl")
        with open(script, "w") as f:
            answers = [[saved_as]] + ([[inserted]] if inserted_pages else []) + [[split_folder], [extracted]]
            for paths in answers:
                f.write(json.dumps({"paths": paths}) + "\n")
        os.environ["ZANTOREL_FILE_DIALOG"] = "script:" + script
        stats = os.path.join(root, "frames.jsonl")
        os.environ["ZANTOREL_FRAME_STATS"] = stats
        proc, details, _ = control_e2e.start(program, root, [pdf])
        split_shown = None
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

            # The same scroll with no operation running: the frames the window draws anyway.
            idle_until = []
            measure(c, stats, "scrolling, no operation (baseline)", lambda: idle_until.append(time.monotonic() + 3),
                    lambda s: time.monotonic() > idle_until[0])
            measure(c, stats, f"rotate page {target}", run("page.rotate"),
                    lambda s: document(s) is not None and document(s)["dirty"] and not s["progress"])
            c.request("ui.set", {"key": "page", "value": "3"})
            time.sleep(0.5)
            measure(c, stats, "delete page 3", run("page.delete"), pages_are(pages - 1))
            measure(c, stats, "undo the deletion", run("edit.undo"), pages_are(pages))
            measure(c, stats, "redo the deletion", run("edit.redo"), pages_are(pages - 1))
            measure(c, stats, "save in place", run("file.save"), clean)
            if not scripted_dialogs(root):
                raise NotMeasured("frames during jobs: save as, insert, split and extract: this build answers no "
                                  "scripted file dialogs (make bench builds with them)")
            measure(c, stats, "save as", run("file.save_as"),
                    lambda s: clean(s) and document(s)["path"] == saved_as)
            now = pages - 1
            if inserted_pages:
                measure(c, stats, f"insert a {inserted_pages}-page file", run("page.insert"),
                        pages_are(now + inserted_pages))
                now += inserted_pages
                measure(c, stats, "save the insertion", run("file.save"), clean)

            def split():
                c.request("ui.command", {"id": "page.split"})
                c.wait_until(lambda s: s["dialog"] == "Split", timeout=30)
                c.wait_until(lambda s: f"Creates {now} files from {now} pages." in labels(c), timeout=30)
                c.click(label="Split")

            def split_done(s):
                nonlocal split_shown
                if s["progress"] and split_shown is None:
                    shot = c.request("ui.screenshot")
                    split_shown = s["progress"]["label"]
                    if shots:
                        with open(os.path.join(shots, "split-progress.png"), "wb") as f:
                            f.write(base64.b64decode(shot["png_base64"]))
                return (s["notice"] or "").startswith("Wrote ") and not s["progress"]

            measure(c, stats, "split into single pages", split, split_done)
            print(f"frames during jobs: the window while the split ran: progress notice {split_shown!r}")

            c.request("ui.set", {"key": "select", "value": "1-50"})
            time.sleep(0.3)

            def extract():
                c.request("ui.command", {"id": "page.extract"})
                c.wait_until(lambda s: s["dialog"] == "Extract", timeout=30)
                c.click(label="Extract")

            measure(c, stats, "extract pages 1-50", extract,
                    lambda s: document(s) is not None and document(s)["name"].endswith("(extract).pdf")
                    and document(s)["pages"] == 50 and not s["progress"])
            measure(c, stats, "save the extract", run("file.save"),
                    lambda s: clean(s) and document(s)["path"] == extracted)
        finally:
            end_program(proc, c)
        qpdf_report("the file saved in place", pdf, pages - 1)
        info = subprocess.run(["pdfinfo", "-f", str(target - 1), "-l", str(target - 1), pdf],
                              capture_output=True, text=True).stdout
        rotated = [line for line in info.splitlines() if "rot:" in line]
        print(f"frames during jobs: pdfinfo of the turned page: {rotated[0].strip() if rotated else 'no page line'}")
        if not rotated or rotated[0].split("rot:")[1].strip() == "0":
            raise NotMeasured(f"frames during jobs: page {target} of the file saved in place is not turned")
        for what, path in (("the file saved as", saved_as), ("the extract", extracted)):
            if not os.path.exists(path):
                raise NotMeasured(f"frames during jobs: {what} was not written: {path}")
        qpdf_report("the file saved as", saved_as, pages - 1 + inserted_pages)
        split_files_report(split_folder, pages - 1 + inserted_pages)
        qpdf_report("the extract", extracted, 50)
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    run_bench(main)
