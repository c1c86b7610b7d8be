#!/usr/bin/python3
"""The frames of the real window while work that runs on jobs beside the frame goes on,
under a private Xvfb, each on a large input.

    job_frames_bench.py PROGRAM CASE [CPU_LIMIT_MS [WALL_LIMIT_MS]]

PROGRAM runs with ZANTOREL_FRAME_STATS (one JSON line a frame) and is driven over the
control channel; for each step the frames swapped from its request until its result is
in are taken and printed beside the aims (16.7 ms of the interface thread's CPU and 50 ms
of wall time a frame) with the machine's load, and the program's logic and views of every
frame must stay under CPU_LIMIT_MS (and the wall time under WALL_LIMIT_MS when given), as
in apps/zantorel/e2e/frame_work_e2e.py, whose frame reading this shares.

Cases:
- xfa: the large XFA form of the XFA bench (bench/xfa_large_form.py: 7,550 fields on about
  280 pages) with its 16.5 MB data file as its datasets and a button whose click script
  reads a field: the button clicked, until its message is shown.
- split: Split on pgfmanual (1,321 pages) asked right after opening, "Top-level bookmarks"
  chosen and Split pressed, until the files are written (the scripted file dialog names
  the folder); qpdf checks every file and their pages add up to the manual's.
- signed: a new digital ID made in the Sign dialog and pgfmanual signed with a 4000 x 3000
  photograph as the signature's picture, until the signed copy is saved (pdfsig reads the
  signature as valid, pdfimages finds the picture); then "View signed version" of its row
  in the Signatures panel, until the signed version is open.
- combine: Combine Files given two copies of pgfmanual of the same name and size from two
  folders, then the list changed (a third file added, taken back, the copy taken back and
  added again) until the copies are flagged "Added more than once" in the list view.
- compare_quit: two 3,000-page versions compared (bench/compare_inputs.py) and the window
  quit while the comparison runs, until the process ends (which it must within 10 s).
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True  # no cache folder beside the shared helpers
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "apps", "zantorel", "e2e"))
import xfa_large_form  # noqa: E402
from combine_e2e import drop  # noqa: E402
from compare_frames_bench import compare_inputs, settled_centre  # noqa: E402
from control_e2e import Client, Failure, check, quit_cleanly, run_checks, start  # noqa: E402
from dialogs_e2e import labels  # noqa: E402
from frame_work_e2e import Frames, case_arguments, frames_between, wait_for  # noqa: E402
from sign_e2e import drag_area, text_inputs, type_into  # noqa: E402
from xfa_e2e import on_screen  # noqa: E402

MANUAL = "/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf"
# The button over the first section of the large form: 1 in x 0.3 in at the content area's corner.
PING = ('<field name="Ping" w="1in" h="0.3in"><ui><button/></ui><caption><value><text>Ping</text></value>'
        '</caption><event activity="click"><script contentType="application/x-javascript">'
        'xfa.host.messageBox("Ping " + xfa.resolveNode("form1.section0.title").rawValue);</script></event></field>')
PING_RECT = [36, 792 - 36 - 21.6, 108, 792 - 36]
PING_MESSAGE = "Ping Section 1 of the yearly stock report"


class Scheduling(threading.Thread):
    """The interface thread's time on a processor and waiting for one (the kernel's
    schedstat), read every millisecond, so that a long frame's wall time can be split into
    running, waiting for a processor and sleeping (on a lock, a thread or the swap)."""

    def __init__(self, pid):
        super().__init__(daemon=True)
        self.path, self.samples, self.stopped = f"/proc/{pid}/task/{pid}/schedstat", [], False

    def run(self):
        while not self.stopped:
            try:
                with open(self.path) as f:
                    on_cpu, queued = (int(v) for v in f.read().split()[:2])
            except (OSError, ValueError):
                return
            self.samples.append((time.monotonic_ns(), on_cpu, queued))
            time.sleep(0.001)

    def split(self, start_ns, end_ns):
        """Milliseconds on a processor, waiting for one and asleep between the last sample
        at or before START_NS and the first at or after END_NS, and that span."""
        before = [s for s in self.samples if s[0] <= start_ns]
        after = [s for s in self.samples if s[0] >= end_ns]
        if not before or not after:
            return None
        (t0, run0, wait0), (t1, run1, wait1) = before[-1], after[0]
        span, on_cpu, queued = (t1 - t0) / 1e6, (run1 - run0) / 1e6, (wait1 - wait0) / 1e6
        return on_cpu, queued, span - on_cpu - queued, span


class Steps(Frames):
    """The frame figures of each step, with the longest frame's wall time split by the
    scheduler's figures; a step over its limits is told and the next one still measured,
    and the case fails at its end."""

    def __init__(self, stats, cpu_limit, wall_limit):
        super().__init__(stats, cpu_limit, wall_limit)
        self.failed, self.scheduling = [], None

    def watch(self, pid):
        self.scheduling = Scheduling(pid)
        self.scheduling.start()

    def measure(self, what, start_ns, end_ns):
        drawn = frames_between(self.stats, start_ns, end_ns)
        if drawn and self.scheduling:
            longest = max(drawn, key=lambda f: f["wall_ns"] - f.get("capture_wall_ns", 0))
            split = self.scheduling.split(longest["swap_monotonic_ns"] - longest["wall_ns"],
                                          longest["swap_monotonic_ns"])
            if split:
                on_cpu, queued, asleep, span = split
                print(f"job frames: {what}: the longest wall frame ({longest['wall_ns'] / 1e6:.1f} ms, interface "
                      f"thread CPU {longest['cpu_ns'] / 1e6:.2f} ms before the swap): over the {span:.1f} ms sampled "
                      f"around it the interface thread ran {on_cpu:.1f} ms, waited {queued:.1f} ms for a processor "
                      f"and slept {asleep:.1f} ms", flush=True)
        try:
            super().measure(what, start_ns, end_ns)
        except Failure as failed:
            print(f"job frames: {failed}", flush=True)
            self.failed.append(str(failed))


def measured(frames, what, start_ns):
    """The frames from START_NS until a moment after the step's result came, told with the
    seconds the step took."""
    took = (time.monotonic_ns() - start_ns) / 1e9
    time.sleep(0.5)
    frames.measure(f"{what} ({took:.2f} s)", start_ns, time.monotonic_ns())


def tool(*args):
    return subprocess.run(list(args), capture_output=True, text=True)


def scripted_dialogs(root, answers):
    """The file dialogs' answers, one list of paths a dialog, in the order they are asked."""
    script = os.path.join(root, "dialogs.jsonl")
    with open(script, "w") as f:
        for paths in answers:
            f.write(json.dumps({"paths": paths}) + "\n")
    return {"ZANTOREL_FILE_DIALOG": "script:" + script}


def window(program, root, paths, steps, env=None, documents=None):
    proc, details, err = start(program, root, paths, {"ZANTOREL_FRAME_STATS": steps.stats, **(env or {})})
    steps.watch(proc.pid)
    proc.log_path = err  # the program's own output, shown when it ends badly
    c = Client(details["port"], details["token"])
    want = len(paths) if documents is None else documents
    try:
        c.wait_until(lambda s: s["window"]["width"] > 0 and len(s["documents"]) == want and
                     (not want or (s["active"] and s["active"]["pages_on_screen"])), timeout=300)
    except Failure:
        print(open(err).read()[-3000:], file=sys.stderr)
        raise
    return proc, c


def wait_enabled(c, label):
    """Until a frame has drawn the button LABEL enabled: a click or Enter before that is lost."""
    def shown(_):
        found = c.request("ui.inspect", {"limit": 2000, "query": label})["widgets"]
        return any(w.get("label") == label and w["clickable"] and w["enabled"] for w in found)
    c.wait_until(shown, timeout=30)


def notice(c):
    return c.state()["notice"] or ""


def xfa_case(program, root, frames):
    form = xfa_large_form.template().replace("</pageSet>", "</pageSet>" + PING, 1)
    data = xfa_large_form.long_data().split("\n", 1)[1]  # the packet without the file's XML declaration
    pre, post = '<xdp:xdp xmlns:xdp="http://ns.adobe.com/xdp/">', "</xdp:xdp>"
    pdf = os.path.join(root, "large-xfa.pdf")
    xfa_large_form.pdf(pdf, [("preamble", pre), ("template", form), ("datasets", data), ("postamble", post)])
    check(tool("qpdf", "--check", pdf).returncode == 0, "qpdf --check refuses the generated form")
    proc, c = window(program, root, [pdf], frames)
    try:
        wait_for(lambda: any("Dynamic XFA form laid out" in (w.get("label") or w.get("description") or "")
                             for w in c.request("ui.inspect", {"limit": 800})["widgets"]), 300, "the laid-out form")
        c.request("ui.command", {"id": "view.fit_one_page"})
        c.steady_page()  # the fitted page stands still before its button is clicked
        x, y = on_screen(c, PING_RECT)
        start_ns = time.monotonic_ns()
        c.click(x=x, y=y)
        c.wait_until(lambda s: s["notice"] == PING_MESSAGE, timeout=300)
        measured(frames, f"XFA button click, {len(data) / 1e6:.1f} MB data, until its message", start_ns)
    finally:
        end(proc, c)


def manual_copy(root, name="pgfmanual.pdf"):
    path = os.path.join(root, name)
    shutil.copyfile(MANUAL, path)
    return path


def pages_of(path):
    done = tool("qpdf", "--show-npages", path)
    check(done.returncode == 0, f"qpdf --show-npages {path}: {done.stderr}")
    return int(done.stdout)


def split_case(program, root, frames):
    pdf = manual_copy(root)
    folder = os.path.join(root, "split")
    os.makedirs(folder)
    proc, c = window(program, root, [pdf], frames, scripted_dialogs(root, [[folder]]))
    try:
        start_ns = time.monotonic_ns()
        check(c.request("ui.command", {"id": "page.split"}) == {"ran": "page.split"}, "page.split")
        c.wait_until(lambda s: s["dialog"] == "Split", timeout=30)
        choice = []

        def bookmarks_offered():
            choice[:] = [l for l in labels(c) if l.startswith("Top-level bookmarks (") and l != "Top-level bookmarks (0)"]
            return bool(choice)
        wait_for(bookmarks_offered, 120, "the top-level bookmarks choice")
        frames.measure("split dialog opened right after opening pgfmanual, its bookmarks read", start_ns,
                       time.monotonic_ns())
        c.click(label=choice[0])
        every_page = f"Creates {pages_of(pdf)} files from {pages_of(pdf)} pages."
        wait_for(lambda: any(l.startswith("Creates ") and l != every_page for l in labels(c)), 30,
                 "the line of the files the bookmarks make")
        wait_enabled(c, "Split")
        start_ns = time.monotonic_ns()
        c.click(label="Split")
        c.wait_until(lambda s: (s["notice"] or "").startswith("Wrote ") and not s["progress"], timeout=600)
        measured(frames, f"split pgfmanual at its {choice[0][len('Top-level bookmarks ('):-1]} top-level "
                 "bookmarks", start_ns)
    finally:
        end(proc, c)
    written = sorted(os.listdir(folder))
    check(written, "the split wrote no file")
    for name in written:
        r = tool("qpdf", "--check", os.path.join(folder, name))
        check(r.returncode == 0, f"qpdf --check {name}: {r.stdout[-500:]}{r.stderr[-500:]}")
    total = sum(pages_of(os.path.join(folder, n)) for n in written)
    check(total == pages_of(pdf), f"the {len(written)} files hold {total} pages, the manual {pages_of(pdf)}")
    print(f"job frames: split at bookmarks: {len(written)} files, {total} pages in all, qpdf --check passes each")


def photograph(root):
    """A 4000 x 3000 photograph (a JPEG of 12 million pixels): costly to decode and reduce."""
    path = os.path.join(root, "photo.jpg")
    r = tool("convert", "-size", "4000x3000", "gradient:#2050c0-#f0d080", "-fill", "#c81e1e", "-draw",
             "circle 2000,1500 2000,600", "-quality", "92", path)
    check(r.returncode == 0 and os.path.exists(path), f"ImageMagick made no photograph: {r.stderr}")
    return path


def signed_case(program, root, frames):
    pdf = manual_copy(root)
    photo = photograph(root)
    signed = os.path.join(root, "pgfmanual_signed.pdf")
    proc, c = window(program, root, [pdf], frames, scripted_dialogs(root, [[photo], [signed]]))
    try:
        check(c.request("ui.command", {"id": "sign.digital"}) == {"ran": "sign.digital"}, "sign.digital")
        c.wait_until(lambda s: s["notice"] == "Drag to draw the area where the signature should appear.")
        drag_area(c, (0.15, 0.60, 0.55, 0.72))
        c.wait_until(lambda s: s["dialog"] == "Sign", timeout=30)
        c.wait_until(lambda s: "Configure a Digital ID for Signing" in labels(c))
        name, _, _, _, country, password, confirm = text_inputs(c)
        type_into(c, name, "Bench Signer")
        type_into(c, country, "us")
        type_into(c, password, "bench-secret")
        type_into(c, confirm, "bench-secret")
        c.wait_until(lambda s: any(w.get("value") == "us" for w in text_inputs(c)))
        c.press("Save")
        c.wait_until(lambda s: "Choose the digital ID that you want to use for signing:" in labels(c), timeout=120)
        c.press("Continue")
        c.wait_until(lambda s: 'Sign as "Bench Signer"' in labels(c))
        c.press("Choose image\u2026")
        c.wait_until(lambda s: any(w.get("label") == "Image" and w.get("toggled") == "true"
                                   for w in c.request("ui.inspect")["widgets"]), timeout=60)
        _, _, secret = text_inputs(c)
        type_into(c, secret, "bench-secret")
        # Enter signs once a frame has drawn the password in (it is not in the tree): Sign is enabled then.
        wait_enabled(c, "Sign")
        start_ns = time.monotonic_ns()
        c.key("Enter")
        c.wait_until(lambda s: (s["notice"] or "").startswith("Signed and saved to"), timeout=300)
        measured(frames, "sign pgfmanual with a 4000 x 3000 picture", start_ns)
        c.wait_until(lambda s: any(d["name"] == "pgfmanual_signed.pdf" and d["active"] for d in s["documents"]),
                     timeout=60)
        row = []

        def signature_row():
            row[:] = [l for l in labels(c) if l.startswith("Rev. ") and l.endswith(": Signed by Bench Signer")]
            return bool(row)
        wait_for(signature_row, 120, "the signature's row")
        c.click(label=row[0])
        wait_for(lambda: "View signed version" in labels(c), 30, "View signed version")
        start_ns = time.monotonic_ns()
        c.click(label="View signed version")
        c.wait_until(lambda s: any(d["name"].endswith("(signed version).pdf") and d["active"] for d in s["documents"])
                     and s["active"]["pages_on_screen"], timeout=120)
        measured(frames, "View signed version of the signed pgfmanual", start_ns)
    finally:
        end(proc, c)
    sig = tool("pdfsig", signed)
    check("Signature Validation: Signature is Valid." in sig.stdout, f"pdfsig: {sig.stdout[-1500:]}")
    images = [line.split() for line in tool("pdfimages", "-list", signed).stdout.splitlines()[2:]]
    pictures = [cols[3:5] for cols in images if len(cols) > 4 and cols[2] == "image" and int(cols[3]) >= 2000]
    check(pictures, f"pdfimages finds no picture of the signature in the signed copy: {images[-5:]}")
    print(f"job frames: the signed copy: pdfsig reads a valid signature, pdfimages finds the picture "
          f"({' x '.join(pictures[0])} kept of 4000 x 3000)")


def combine_case(program, root, frames):
    first, second = os.path.join(root, "a"), os.path.join(root, "b")
    for folder in (first, second):
        os.makedirs(folder)
        manual_copy(folder, "manual.pdf")
    small = os.path.join(root, "small.pdf")
    check(tool("qpdf", "--empty", "--pages", MANUAL, "1-3", "--", small).returncode == 0, "qpdf cut no small file")
    proc, c = window(program, root, [], frames, documents=0)
    try:
        c.request("ui.command", {"id": "page.combine"})
        c.wait_until(lambda s: s["combine"]["showing"], timeout=20)
        c.wait_until(lambda s: any(w["clickable"] and w["enabled"] for w in c.request(
            "ui.inspect", {"query": "List view"})["widgets"] if w.get("label") == "List view"))
        c.click(label="List view")
        c.wait_until(lambda s: s["combine"]["view"] == "list")

        def files_are(names):
            return lambda s: s["combine"]["files"] == names

        def flagged():
            return sum(1 for l in labels(c) if l == "Added more than once") >= 2

        start_ns = time.monotonic_ns()
        drop(proc, [os.path.join(first, "manual.pdf")])
        c.wait_until(files_are(["manual.pdf"]), timeout=240)
        drop(proc, [os.path.join(second, "manual.pdf")])
        c.wait_until(files_are(["manual.pdf", "manual.pdf"]), timeout=240)
        wait_for(flagged, 120, "the copies flagged as added more than once")
        drop(proc, [small])
        c.wait_until(files_are(["manual.pdf", "manual.pdf", "small.pdf"]), timeout=120)
        for left in (["manual.pdf", "manual.pdf"], ["manual.pdf"]):
            c.key("Z", ["ctrl"])
            c.wait_until(files_are(left), timeout=60)
        drop(proc, [os.path.join(second, "manual.pdf")])
        c.wait_until(files_are(["manual.pdf", "manual.pdf"]), timeout=240)
        wait_for(flagged, 120, "the copies flagged again")
        measured(frames, f"Combine list changes with two {os.path.getsize(MANUAL) / 1e6:.1f} MB sources of "
                 "the same name and size", start_ns)
    finally:
        end(proc, c)


def compare_quit_case(program, root, frames):
    """A quit while two long versions are compared ends the program at once. A fast build can be done
    comparing before the quit: then the run is made again with longer versions."""
    for pages in ("3000", "12000"):
        folder = os.path.join(root, f"compare-{pages}")
        os.makedirs(folder)
        if compare_quit_once(program, folder, frames, pages):
            return
        print(f"job frames: the {pages}-page versions were compared before the quit; again with more pages")
    check(False, "every length of versions was compared before the quit")


def compare_quit_once(program, root, frames, pages):
    """False when the comparison ended before the quit."""
    old, new = compare_inputs(root, pages)
    proc, c = window(program, root, [old, new], frames)
    try:
        c.wait_until(lambda s: any(d["active"] and d["name"] == os.path.basename(new) for d in s["documents"]))
        c.request("ui.command", {"id": "doc.compare"})
        c.wait_until(lambda s: s["dialog"] == "CompareFiles", timeout=30)
        x, y = settled_centre(c, "Compare")
        c.click(x=x, y=y)
        c.wait_until(lambda s: (s["notice"] or "").startswith("Comparing") or
                     (s["notice"] or "").endswith("differences found"), timeout=60)
        time.sleep(0.5)  # the quit comes while the comparison is well under way
        if notice(c).endswith("differences found"):
            return False
        start_ns = time.monotonic_ns()
        reply = c.request("ui.quit")
        check(reply.get("quitting") is True, f"quit: {reply}")
        proc.wait(timeout=120)
        took = (time.monotonic_ns() - start_ns) / 1e9
        frames.measure(f"quit while {pages}-page versions are compared (ended after {took:.2f} s)", start_ns,
                       time.monotonic_ns())
        # ZT_JOB_FRAMES_QUIT_LIMIT: the sanitizer build's bound, whose leak check at the process's
        # end scans the heap of both parsed documents for ~10 s after the quit's own ~1 s.
        limit = float(os.environ.get("ZT_JOB_FRAMES_QUIT_LIMIT", "10"))
        print(f"job frames: quit during the comparison: the process ended after the quit in {took:.2f} s "
              f"(aim < 10 s; limit {limit:g} s), exit status {proc.returncode}")
        check(took < limit, f"the quit waited {took:.1f} s")
        check(proc.returncode == 0, f"the program ended with status {proc.returncode} after the quit: "
              f"{open(proc.log_path, errors='replace').read()[-20000:]}")
        return True
    finally:
        end(proc, c)


def end(proc, c):
    """Ends the program. When the case itself passed, it is quit as a user would (a changed
    document answered "Don't save") and must end with status 0: the sanitizer build's leak
    check at the end, or a crash on the way out, fail it. After a failure it is only made to go."""
    if sys.exc_info()[0] is None:
        if proc.poll() is None:
            quit_cleanly(c, proc, timeout=120)
        check(proc.returncode == 0, f"the program ended with status {proc.returncode}: "
              f"{open(proc.log_path, errors='replace').read()[-4000:]}")
        return
    if proc.poll() is None:
        try:
            c.request("ui.quit")
        except Exception:  # noqa: BLE001 - the program may be gone already
            pass
        try:
            proc.wait(timeout=60)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


CASES = {"xfa": xfa_case, "split": split_case, "signed": signed_case, "combine": combine_case,
         "compare_quit": compare_quit_case}


def main():
    program, case, cpu_limit, wall_limit = case_arguments(sys.argv)
    program = os.path.abspath(program)
    check(os.path.exists(MANUAL), f"{MANUAL} missing")
    root = tempfile.mkdtemp(prefix="zt_job_frames_")
    stats = os.path.join(root, "frames.jsonl")
    steps = Steps(stats, cpu_limit, wall_limit)
    try:
        CASES[case](program, root, steps)
    finally:
        # ZT_JOB_FRAMES_KEEP names a folder that keeps each case's frame statistics.
        if os.environ.get("ZT_JOB_FRAMES_KEEP") and os.path.exists(stats):
            shutil.copyfile(stats, os.path.join(os.environ["ZT_JOB_FRAMES_KEEP"], f"{case}-frames.jsonl"))
        shutil.rmtree(root, ignore_errors=True)
    check(not steps.failed, "; ".join(steps.failed))


if __name__ == "__main__":
    run_checks(main)
