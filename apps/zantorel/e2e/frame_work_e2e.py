#!/usr/bin/python3
"""The frames of the real window while work that used to run in the frame goes on beside
it, under a private Xvfb, on the whole pgfmanual (1,321 pages) and a page of 2,000 figures.

    frame_work_e2e.py PROGRAM CASE [CPU_LIMIT_MS [WALL_LIMIT_MS]]

PROGRAM runs with ZANTOREL_FRAME_STATS (one JSON line a frame: the interface thread's CPU
time up to the swap split into its steps, the frame's wall time and the monotonic time
after the swap) and is driven over the control channel. For each step the frames swapped
from its request until its result is in (and a little after) are taken: their count, the
longest interface-thread CPU time and the longest wall time are printed beside the aims
(16.7 ms and 50 ms) with the machine's load, and the program's own steps of every frame
(its logic and views, without the rendering of the draw lists) must stay under
CPU_LIMIT_MS (60 ms by default: generous, for a sanitizer build on a loaded machine; the
bench runs the same steps against 16.7 ms) and, when given, the longest wall time under
WALL_LIMIT_MS. A frame that read the window back for one of the check's screenshots
counts without the readback.

Cases:
- paragraph: on page 200 of pgfmanual, with the text-and-image editing tool, " Quixotic
  Zebras" is typed at the end of a body paragraph and Ctrl+Return commits it; the
  paragraph is opened again and the format bar's Bold pressed; Ctrl+S saves. pdftotext
  reads the typed words on page 200 and pdffonts lists a bold face on it.
- stroke: a freehand stroke drawn down the right margin of page 200 with "Draw freehand":
  in every frame after the button is let go the stroke's ink is on screen (screenshots
  taken at once and again until its comment is in and the page drawn anew), and the saved
  document holds the comment.
- figures: "Add alternate text…" on a tagged page of 2,000 figures: the dialog lists
  "Figure 1 of 2000" once the list is read beside the frame.
- form: a field of a generated 2,000-field form typed over and Ctrl+S pressed at once
  (qpdf reads the saved value), the form reverted (the prompt's Revert pressed) after
  another field was changed, and
  ten characters typed into a third field and committed with Tab (qpdf reads them saved).
- distribute: the 100 widgets of the first page of a generated 2,000-field form (uneven
  rows) taken with a marquee and spread with the context menu's Distribute > Vertically;
  qpdf reads the saved widgets' tops evenly spaced.
- pages: page 700 of pgfmanual turned, page 3 deleted and the document saved in place
  (qpdf --check and --show-npages read the saved file).
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import zlib

from control_e2e import Client, check, quit_cleanly, run_checks, standing_field, start, write_pdf
from edit_text_keys_e2e import MANUAL, PAGE, TYPED, body_paragraph

FIGURES = 2000
# The aims of every frame, printed beside the figures (the bench runs against them).
CPU_AIM_MS = 16.7
WALL_AIM_MS = 50


def frames_between(stats, start_ns, end_ns):
    try:
        with open(stats) as f:
            # The last line can be one the program is still writing: only whole lines are read.
            frames = [json.loads(line) for line in f if line.endswith("\n") and line.strip()]
    except FileNotFoundError:
        return []
    return [f for f in frames if start_ns <= f["swap_monotonic_ns"] <= end_ns]


class Frames:
    """The frame check of each step against the limits."""

    def __init__(self, stats, cpu_limit, wall_limit):
        self.stats, self.cpu_limit, self.wall_limit = stats, cpu_limit, wall_limit

    def measure(self, what, start_ns, end_ns):
        drawn = frames_between(self.stats, start_ns, end_ns)
        check(drawn, f"{what}: no frame was drawn")
        # A screenshot the check takes reads the whole window back in its frame: that
        # readback is the check's, not the program's, and is left out of the frame's times.
        own = lambda f: f["cpu_ns"] - f.get("capture_cpu_ns", 0)
        longest = max(drawn, key=own)
        cpu = own(longest) / 1e6
        wall = max(f["wall_ns"] - f.get("capture_wall_ns", 0) for f in drawn) / 1e6
        captured = sum(1 for f in drawn if f.get("capture_cpu_ns"))
        phases = ", ".join(f"{name} {longest.get(key, 0) / 1e6:.1f}" for name, key in
                           (("logic", "logic_cpu_ns"), ("views", "ui_cpu_ns"), ("render", "render_cpu_ns")))
        wall_limit = "" if self.wall_limit is None else f"; limit {self.wall_limit:g} ms"
        shots = f" ({captured} read back for screenshots)" if captured else ""
        print(f"frame work: {what}: {len(drawn)} frames{shots}, longest interface thread CPU {cpu:.2f} ms "
              f"(aim < {CPU_AIM_MS} ms; limit {self.cpu_limit:g} ms); {what}: longest wall {wall:.1f} ms "
              f"(aim < {WALL_AIM_MS} ms{wall_limit}); the longest CPU frame's {phases} ms, its wall "
              f"{longest['wall_ns'] / 1e6:.1f} ms; load average {os.getloadavg()[0]:.1f}", flush=True)
        # The limit holds the program's own steps of each frame (its logic and its views): the
        # rendering's time is Mesa's software renderer, which swings tenfold on a loaded machine.
        app = max(f.get("logic_cpu_ns", 0) + f.get("ui_cpu_ns", 0) for f in drawn) / 1e6
        print(f"frame work: {what}: the program's logic and views took at most {app:.2f} ms of a frame "
              f"(limit {self.cpu_limit:g} ms)", flush=True)
        check(app <= self.cpu_limit, f"{what}: the logic and views of a frame took {app:.1f} ms")
        if self.wall_limit is not None:
            check(wall <= self.wall_limit, f"{what}: a frame took {wall:.1f} ms")


def inspect(c, query=None):
    params = {"limit": 3000}
    if query:
        params["query"] = query
    return c.request("ui.inspect", params)["widgets"]


def text_fields(c):
    return len([w for w in inspect(c) if w.get("role") == "TextInput" and not standing_field(w)])


def wait_for(test, timeout, what):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if test():
            return
        time.sleep(0.02)
    check(False, f"{what} did not come")


def open_manual(program, root, stats):
    path = os.path.join(root, "pgfmanual.pdf")
    shutil.copyfile(MANUAL, path)
    proc, details, _ = start(program, root, [path], {"ZANTOREL_FRAME_STATS": stats,
                                                     "LOCALAPPDATA": os.path.join(root, "local")})
    c = Client(details["port"], details["token"])
    c.wait_until(lambda s: len(s["documents"]) == 1 and s["active"] and s["active"]["pages_on_screen"], timeout=120)
    return proc, c, path


def page_place(c, page, test=None):
    """Where PAGE is on screen once the layout stands still with the page fit to the window
    (and TEST holds for the state): a fit, or a tool whose panel opens, moves the page over
    the frames after the command."""
    state = c.steady_page(lambda s: s["active"]["fit"] == "Page" and s["active"]["page"] == page
                          and any(d["page"] == page for d in s["active"]["pages_on_screen"])
                          and (test is None or test(s)), timeout=120)
    return {d["page"]: d["rect"] for d in state["active"]["pages_on_screen"]}[page]


def tool_chosen(word):
    """Whether a state shows the tool WORD chosen and the hint it may show gone."""
    return lambda s: s["quick_tool"] == word and s["notice"] is None


def show_page(c, page):
    check(c.request("ui.set", {"key": "page", "value": str(page)}).get("set") == "page", "go to the page")
    c.wait_until(lambda s: s["active"]["page"] == page, timeout=60)
    check(c.request("ui.command", {"id": "view.fit_one_page"}) == {"ran": "view.fit_one_page"}, "fit page")
    return page_place(c, page)


def paragraph_case(c, path, frames):
    word = body_paragraph(path)
    show_page(c, PAGE)
    check(c.request("ui.command", {"id": "edit.edit_text"}) == {"ran": "edit.edit_text"}, "edit.edit_text")
    # The tool's panel opens and its hint goes.
    rect = page_place(c, PAGE, tool_chosen("edit-text"))
    x0, y0, x1, _ = rect
    s = (x1 - x0) / 612  # pgfmanual's pages are 612 points wide (US Letter)
    inside = {"x": x0 + (word[0] + word[2]) / 2 * s, "y": y0 + (word[1] + word[3]) / 2 * s}

    def open_paragraph():
        c.request("ui.move", inside)
        c.drawn()
        before = text_fields(c)
        c.click(**inside)
        wait_for(lambda: text_fields(c) > before, 30, "the paragraph's field")

    open_paragraph()
    c.key("End", ["ctrl"])
    c.type(TYPED)
    wait_for(lambda: any((w.get("value") or "").endswith(TYPED) for w in inspect(c) if w.get("role") == "TextInput"),
             30, "the typed words in the paragraph's field")
    start_ns = time.monotonic_ns()
    c.key("Enter", ["ctrl"])
    state = c.wait_until(lambda st: st["documents"][0]["dirty"], timeout=120)
    time.sleep(0.5)
    frames.measure("paragraph commit", start_ns, time.monotonic_ns())
    check("failed" not in (state.get("notice") or ""), f"the edit failed: {state.get('notice')}")

    open_paragraph()
    # The format bar comes with the field, a frame or more later on a loaded machine.
    bold = []

    def bold_shown():
        bold[:] = [w for w in inspect(c) if w.get("label") in ("Bold", "B") and w.get("rect")]
        return bool(bold)
    wait_for(bold_shown, 30, "the format bar's Bold button")
    # The bar is measured in its first frame and placed in the next.
    r = c.placed(lambda: bold[0] if bold_shown() else None, timeout=30)["rect"]
    start_ns = time.monotonic_ns()
    # The click's reply comes from a frame after the one that took it, which queued the
    # change for the edit job; the window shows nothing of it (the field, the bar and the
    # state look the same), and the save waits for the queued change before it writes.
    c.click(x=(r[0] + r[2]) / 2, y=(r[1] + r[3]) / 2)
    time.sleep(3)  # the frames while the change goes in on the edit job
    frames.measure("format bar Bold", start_ns, time.monotonic_ns())
    c.key("Escape")
    start_ns = time.monotonic_ns()
    c.key("S", ["ctrl"])
    c.wait_until(lambda st: not st["documents"][0]["dirty"], timeout=120)
    frames.measure("save after the paragraph edits", start_ns, time.monotonic_ns())
    text = subprocess.run(["pdftotext", "-f", str(PAGE), "-l", str(PAGE), path, "-"], capture_output=True,
                          text=True).stdout
    check("Quixotic Zebras" in " ".join(text.split()), f"pdftotext does not read the typed words on page {PAGE}")
    fonts = subprocess.run(["pdffonts", "-f", str(PAGE), "-l", str(PAGE), path], capture_output=True,
                           text=True).stdout
    check(re.search(r"bold", fonts, re.I) is not None, f"no bold face on page {PAGE}:\n{fonts}")
    r = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
    check(r.returncode == 0, f"qpdf --check: {r.stdout[-2000:]}{r.stderr[-2000:]}")


def ink_pixels(c, region):
    """The pixels of the region that are clearly coloured (the ink), not grey or white."""
    shot, (width, height, rows) = c.screenshot(region)
    count = 0
    for row in rows:
        for i in range(0, len(row), 4):
            r, g, b = row[i], row[i + 1], row[i + 2]
            if max(r, g, b) - min(r, g, b) > 80:
                count += 1
    return count


def stroke_case(c, path, frames):
    show_page(c, PAGE)
    check(c.request("ui.command", {"id": "comment.ink"}) == {"ran": "comment.ink"}, "comment.ink")
    rect = page_place(c, PAGE, tool_chosen("ink"))
    x0, y0, x1, y1 = rect
    # Down the right margin, clear of the tool bar over the top and the progress card at the bottom.
    start_pt = [x0 + (x1 - x0) * 0.94, y0 + (y1 - y0) * 0.30]
    end_pt = [x0 + (x1 - x0) * 0.95, y0 + (y1 - y0) * 0.60]
    region = [start_pt[0] - 10, start_pt[1] - 12, end_pt[0] + 10, end_pt[1] + 12]
    check(ink_pixels(c, region) < 20, "the margin holds ink before the stroke")
    start_ns = time.monotonic_ns()
    c.drag(start_pt, end_pt, steps=24)
    # From the release until the comment is in and its page drawn anew.
    seen = []
    landed = None
    end = time.monotonic() + 180
    while time.monotonic() < end and (landed is None or time.monotonic() < landed + 2):
        seen.append(ink_pixels(c, region))
        if landed is None and c.state()["documents"][0]["dirty"]:
            landed = time.monotonic()
    frames.measure("freehand stroke let go", start_ns, time.monotonic_ns())
    check(landed is not None, "the stroke's comment did not go in")
    check(seen and min(seen) > 40, f"the stroke was not drawn in every frame after its release: ink pixels {seen}")
    c.key("S", ["ctrl"])
    c.wait_until(lambda st: not st["documents"][0]["dirty"], timeout=120)
    qdf = subprocess.run(["qpdf", "--qdf", "--object-streams=disable", path, "-"], capture_output=True)
    check(qdf.returncode == 0 and b"/Subtype /Ink" in qdf.stdout, "the saved file holds no ink comment")


def figures_pdf(path):
    """One tagged page of FIGURES small squares, each its own Figure element."""
    ops = []
    for k in range(FIGURES):
        x, y = 20 + (k % 50) * 11, 40 + (k // 50) * 18
        ops.append(f"/Figure << /MCID {k} >> BDC 0.2 0.4 0.8 rg {x} {y} 8 8 re f EMC")
    content = zlib.compress(("\n".join(ops)).encode())
    kids = " ".join(f"{5 + k} 0 R" for k in range(FIGURES))
    bodies = [
        "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 4 0 R /MarkInfo << /Marked true >> /Lang (en) >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /StructParents 0 /Contents {5 + FIGURES} 0 R >>",
        f"<< /Type /StructTreeRoot /K [{kids}] >>",
    ]
    bodies += [f"<< /Type /StructElem /S /Figure /P 4 0 R /Pg 3 0 R /K {k} >>" for k in range(FIGURES)]
    bodies.append(f"<< /Length {len(content)} /Filter /FlateDecode >>\nstream\n".encode() + content +
                  b"\nendstream")
    write_pdf(path, bodies)


def figures_case(program, root, stats, frames):
    path = os.path.join(root, "figures.pdf")
    figures_pdf(path)
    r = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
    check(r.returncode == 0, f"qpdf --check figures.pdf: {r.stdout[-500:]}")
    proc, details, _ = start(program, root, [path], {"ZANTOREL_FRAME_STATS": stats})
    try:
        c = Client(details["port"], details["token"])
        c.wait_until(lambda s: len(s["documents"]) == 1 and s["active"] and s["active"]["pages_on_screen"],
                     timeout=120)
        time.sleep(1)
        start_ns = time.monotonic_ns()
        check(c.request("ui.command", {"id": "a11y.alt_text"}) == {"ran": "a11y.alt_text"}, "a11y.alt_text")
        wanted = f"Figure 1 of {FIGURES} on page 1"
        wait_for(lambda: any(w.get("label") == wanted for w in inspect(c, wanted)), 120, wanted)
        time.sleep(0.5)
        frames.measure(f"alternate text dialog of {FIGURES} figures", start_ns, time.monotonic_ns())
        quit_cleanly(c, proc, timeout=60)
    finally:
        if proc.poll() is None:
            proc.kill()


def form_pdf(path, pages, columns, rows, uneven=False):
    """`pages` Letter pages of `columns` x `rows` text fields each, named p<page>_<n>."""
    bodies = ["", ""]
    page_ids, fields = [], []
    pitch_x, pitch_y = 540 / columns, 720 / rows
    for p in range(pages):
        bodies.append("")
        page = len(bodies)
        page_ids.append(page)
        annots = []
        for n in range(columns * rows):
            col, row = n % columns, n // columns
            x = 36 + pitch_x * col
            # Uneven rows: each row a few points off its place, so that spreading them moves them.
            y = 756 - pitch_y * row - (3 * (row % 4) if uneven else 0) - pitch_y * 0.6
            bodies.append(f"<< /FT /Tx /T (p{p}_{n}) /DA (/Helv 8 Tf 0 g) /Type /Annot /Subtype /Widget /P {page} 0 R "
                          f"/Rect [{x:.2f} {y:.2f} {x + pitch_x * 0.8:.2f} {y + pitch_y * 0.5:.2f}] >>")
            annots.append(len(bodies))
        bodies[page - 1] = ("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots ["
                            + " ".join(f"{a} 0 R" for a in annots) + "] >>")
        fields += annots
    bodies[0] = ("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + " ".join(f"{f} 0 R" for f in fields)
                 + "] /DA (/Helv 8 Tf 0 g) >> >>")
    bodies[1] = ("<< /Type /Pages /Kids [" + " ".join(f"{p} 0 R" for p in page_ids) + f"] /Count {pages} >>")
    write_pdf(path, bodies)


def menu_item(c, label):
    found = [w for w in inspect(c) if w.get("label") == label and w.get("rect")]
    return found[-1] if found else None


def centre(widget):
    x0, y0, x1, y1 = widget["rect"]
    return (x0 + x1) / 2, (y0 + y1) / 2


def widget_tops(path):
    """The top edges of the first page's widgets in the saved file, top down."""
    qdf = subprocess.run(["qpdf", "--qdf", "--object-streams=disable", path, "-"], capture_output=True).stdout
    tops = []
    for body in qdf.split(b"endobj"):
        rect = re.search(rb"/Rect \[\s*[-0-9.]+\s+[-0-9.]+\s+[-0-9.]+\s+([-0-9.]+)", body)
        if re.search(rb"/T \(p0_\d+\)", body) and rect:
            tops.append(float(rect.group(1)))
    return sorted(tops, reverse=True)


def distribute_case(program, root, stats, frames):
    pdf = os.path.join(root, "fields.pdf")
    form_pdf(pdf, 20, 10, 10, uneven=True)
    proc, details, _ = start(program, root, [pdf], {"ZANTOREL_FRAME_STATS": stats})
    try:
        c = Client(details["port"], details["token"])
        c.wait_until(lambda s: s["active"] is not None and s["active"]["pages_on_screen"], timeout=120)
        c.request("ui.command", {"id": "view.fit_one_page"})
        c.request("ui.command", {"id": "form.prepare"})
        # The tool's panel opens and moves the page.
        x0, y0, x1, _ = c.steady_page(lambda s: s["active"]["fit"] == "Page"
                                      and (s["left_panel"] or "").startswith("Tool"),
                                      timeout=120)["active"]["pages_on_screen"][0]["rect"]
        scale = (x1 - x0) / 612

        def at(px, py):
            return x0 + px * scale, y0 + (792 - py) * scale

        def selected():
            return c.tabs()[c.state()["active"]["doc"]]["selected_fields"]

        c.request("ui.drag", {"from": list(at(10, 785)), "to": list(at(602, 8)), "steps": 10})
        c.wait_until(lambda s: len(selected()) == 100, timeout=60)
        time.sleep(0.5)
        n = int(selected()[0][0].split("_")[1])
        col, row = n % 10, n // 10
        on = at(36 + 54 * col + 54 * 0.4, 756 - 72 * row - 3 * (row % 4) - 72 * 0.6 + 72 * 0.25)
        c.click(x=on[0], y=on[1], button="secondary")
        # Each menu is measured in its first frame and placed in the next.
        c.request("ui.move", dict(zip("xy", centre(c.placed(lambda: menu_item(c, "Distribute"), timeout=30)))))
        where = centre(c.placed(lambda: menu_item(c, "Vertically"), timeout=30))
        start_ns = time.monotonic_ns()
        c.click(x=where[0], y=where[1])
        state = c.wait_until(lambda s: s["documents"][0]["dirty"], timeout=120)
        time.sleep(0.5)
        frames.measure("distribute 100 widgets of a 2,000-field form", start_ns, time.monotonic_ns())
        check("failed" not in (state.get("notice") or ""), f"the distribution failed: {state.get('notice')}")
        c.key("S", ["ctrl"])
        c.wait_until(lambda s: not s["documents"][0]["dirty"], timeout=120)
        r = subprocess.run(["qpdf", "--check", pdf], capture_output=True, text=True)
        check(r.returncode == 0, f"qpdf --check: {r.stdout[-2000:]}{r.stderr[-2000:]}")
        # Top down with equal steps, the first and the last where they were.
        tops = widget_tops(pdf)
        steps = [a - b for a, b in zip(tops, tops[1:])]
        check(len(tops) == 100 and max(steps) - min(steps) < 0.05, f"the widgets are not evenly spread: {tops}")
        quit_cleanly(c, proc, timeout=60)
    finally:
        if proc.poll() is None:
            proc.kill()


def pages_case(c, path, frames):
    pages = c.state()["documents"][0]["pages"]
    show_page(c, 700)
    start_ns = time.monotonic_ns()
    check(c.request("ui.command", {"id": "page.rotate"}).get("ran") == "page.rotate", "page.rotate")
    c.wait_until(lambda st: st["documents"][0]["dirty"], timeout=120)
    time.sleep(0.5)
    frames.measure("turn page 700", start_ns, time.monotonic_ns())
    show_page(c, 3)
    start_ns = time.monotonic_ns()
    check(c.request("ui.command", {"id": "page.delete"}).get("ran") == "page.delete", "page.delete")
    c.wait_until(lambda st: st["documents"][0]["pages"] == pages - 1, timeout=120)
    time.sleep(0.5)
    frames.measure("delete page 3", start_ns, time.monotonic_ns())
    start_ns = time.monotonic_ns()
    c.key("S", ["ctrl"])
    c.wait_until(lambda st: not st["documents"][0]["dirty"], timeout=300)
    time.sleep(0.5)
    frames.measure("save in place", start_ns, time.monotonic_ns())
    r = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
    check(r.returncode == 0, f"qpdf --check: {r.stdout[-2000:]}{r.stderr[-2000:]}")
    counted = subprocess.run(["qpdf", "--show-npages", path], capture_output=True, text=True).stdout.strip()
    check(counted == str(pages - 1), f"qpdf counts {counted} pages, not {pages - 1}")


def form_case(program, root, stats, frames):
    """A field of a generated 2,000-field form typed over and saved at once; the file
    reverted to its saved state; then typing in another field."""
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "ztforms"))
    from large_form import large_form
    from fields_e2e import acroform, box_value, on_screen, page_size, widget_rect
    pdf = os.path.join(root, "large-form.pdf")
    with open(pdf, "wb") as out:
        out.write(large_form(50))
    check(len(acroform(pdf)) >= 2000, "the generated form has fewer than 2,000 fields")
    size = page_size(pdf)
    proc, details, _ = start(program, root, [pdf], {"ZANTOREL_FRAME_STATS": stats})
    try:
        c = Client(details["port"], details["token"])
        c.wait_until(lambda s: len(s["documents"]) == 1 and s["active"] and s["active"]["pages_on_screen"],
                     timeout=120)

        def into(name):
            rect, page = widget_rect(pdf, name)
            at = on_screen(c, rect, page, size)
            c.click(x=at[0], y=at[1])

        into("p0_text3")
        c.wait_until(lambda s: box_value(c, "21"), timeout=30)
        c.key("A", ["ctrl"])
        c.type("4242")
        c.wait_until(lambda s: box_value(c, "4242"))
        start_ns = time.monotonic_ns()
        c.key("S", ["ctrl"])
        c.wait_until(lambda s: s["notice"] == "Saved large-form.pdf", timeout=120)
        time.sleep(0.5)
        frames.measure("save right after typing into a field of the 2,000-field form", start_ns, time.monotonic_ns())
        values = {f["fullname"]: f.get("value") for f in acroform(pdf)}
        check(str(values.get("p0_text3", "")).endswith("4242"), f"the saved value is {values.get('p0_text3')}")
        c.key("Escape")
        into("p0_text4")
        # The field's editor holds the field's text (7 times its number) once it has the keyboard.
        c.wait_until(lambda s: box_value(c, "28"), timeout=30)
        c.key("A", ["ctrl"])
        c.type("77")
        c.key("Tab")
        c.wait_until(lambda s: s["documents"][0]["dirty"], timeout=120)
        time.sleep(0.5)
        check(c.request("ui.command", {"id": "file.revert"}).get("ran") == "file.revert", "file.revert")
        c.wait_until(lambda s: s["dialog"] == "Revert", timeout=60)
        wait_for(lambda: any(w.get("label") == "Revert" for w in inspect(c, "Revert")), 30, "the Revert button")
        start_ns = time.monotonic_ns()
        c.click(label="Revert")
        c.wait_until(lambda s: s["dialog"] is None and not s["documents"][0]["dirty"], timeout=120)
        time.sleep(0.5)
        frames.measure("revert of the 2,000-field form", start_ns, time.monotonic_ns())
        into("p0_text5")
        c.wait_until(lambda s: box_value(c, "35"), timeout=30)
        start_ns = time.monotonic_ns()
        for ch in "1234567890":
            c.type(ch)
        c.key("Tab")
        c.wait_until(lambda s: s["documents"][0]["dirty"], timeout=120)
        time.sleep(0.5)
        frames.measure("typing in the 2,000-field form", start_ns, time.monotonic_ns())
        c.key("S", ["ctrl"])
        c.wait_until(lambda s: not s["documents"][0]["dirty"], timeout=120)
        values = {f["fullname"]: f.get("value") for f in acroform(pdf)}
        check(str(values.get("p0_text5", "")).endswith("1234567890"), f"the saved value is {values.get('p0_text5')}")
        quit_cleanly(c, proc, timeout=60)
    finally:
        if proc.poll() is None:
            proc.kill()


def case_arguments(argv):
    """PROGRAM CASE [CPU_LIMIT_MS [WALL_LIMIT_MS]] of a frame check or bench."""
    cpu_limit = float(argv[3]) if len(argv) > 3 else 60.0
    wall_limit = float(argv[4]) if len(argv) > 4 else None
    return argv[1], argv[2], cpu_limit, wall_limit


def main():
    program, case, cpu_limit, wall_limit = case_arguments(sys.argv)
    check(os.path.exists(MANUAL), f"{MANUAL} missing")
    root = tempfile.mkdtemp(prefix="zt_frame_work_")
    stats = os.path.join(root, "frames.jsonl")
    frames = Frames(stats, cpu_limit, wall_limit)
    proc = None
    try:
        if case in ("figures", "form", "distribute"):
            {"figures": figures_case, "form": form_case, "distribute": distribute_case}[case](program, root, stats,
                                                                                              frames)
            return
        proc, c, path = open_manual(program, root, stats)
        {"paragraph": paragraph_case, "stroke": stroke_case, "pages": pages_case}[case](c, path, frames)
        quit_cleanly(c, proc, timeout=60)
    finally:
        if proc is not None and proc.poll() is None:
            proc.kill()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    run_checks(main)
