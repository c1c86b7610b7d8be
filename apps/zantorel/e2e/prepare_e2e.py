#!/usr/bin/python3
"""Preparing a form in the real window, run under a private Xvfb (scripts/with-xvfb).

    prepare_e2e.py PROGRAM [SCREENSHOT_FOLDER]

A texlive form is opened and "form.prepare" starts the form tools. "form.add.text" and a
click put "Text1" on the page: qpdf reads it 144 x 22 points with its top-left corner at
the clicked point, worked out here from the page's place on screen; the same holds on a
copy turned by qpdf --rotate=+90:1. Dragging the field moves it and dragging its corner
resizes it, each one undo step. Three fields are taken by a Shift marquee, a marquee that
Escape cancels leaves them selected; the context menu's Align > Left lines their left
edges up as one "Align fields" step and Distribute > Vertically evens their gaps as one
"Distribute fields" step, each reverted by one Ctrl+Z. The "comment" option naming Text2's
place in the page's Annots (read by qpdf) selects Text2 alone.
"""
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile

from control_e2e import Client, Failure, check, run_checks, start

FORM = "/usr/share/doc/texlive-doc/latex/pdfmanagement-testphase/l3pdffield-textfield.pdf"
WIDTH, HEIGHT = 595.276, 841.89
NEAR = 0.5


def tool(*args):
    return subprocess.run(args, capture_output=True, text=True)


def run(c, command):
    reply = c.request("ui.command", {"id": command})
    check(reply == {"ran": command}, f"{command}: {reply}")


def rects(path):
    """Every field's widget rectangle by full name, from qpdf."""
    made = json.loads(tool("qpdf", "--json=2", "--json-key=acroform", "--json-key=qpdf", path).stdout)
    objects = made["qpdf"][1]
    out = {}
    for field in made["acroform"]["fields"]:
        ref = field["annotation"]["object"]
        out[field["fullname"]] = objects["obj:" + ref]["value"]["/Rect"]
    return out


def active_doc(state):
    return next((d for d in state["documents"] if d["active"]), {})


def signature(path):
    st = os.stat(path)
    return (st.st_ino, st.st_mtime_ns, st.st_size)


def wait_edit(c, what):
    """Until the gesture's edit is in the document."""
    try:
        c.wait_until(lambda s: active_doc(s).get("dirty"), timeout=60)
    except Failure:
        raise Failure(f"{what} made no edit")


def saved(c, path, what):
    """Saves what is unsaved (Ctrl+S) and reads the fields back from the file."""
    if active_doc(c.state()).get("dirty"):
        before = signature(path)
        c.key("S", ["ctrl"])
        wait(c, lambda s: not active_doc(s).get("dirty") and signature(path) != before, "the save after " + what, 60)
        check(tool("qpdf", "--check", path).returncode == 0, f"qpdf --check after {what}")
    return rects(path)


def steady_view(c, page=1):
    """The state once the layout has stopped moving with PAGE on screen: the Tools panel that opens
    with the form tools moves the page over the frames after the command."""
    try:
        return c.steady_page(lambda s: page in {d["page"] for d in s["active"].get("pages_on_screen", [])})
    except Failure:
        drawn = {d["page"]: d["rect"] for d in c.state()["active"].get("pages_on_screen", [])}
        raise Failure(f"page {page} is not on screen, or still moving: {drawn}") from None


def page_rect(c, page=1):
    drawn = {d["page"]: d["rect"] for d in steady_view(c, page)["active"]["pages_on_screen"]}
    return drawn[page]


def selected(c):
    active = c.state()["active"]
    return [tuple(k) for k in c.tabs()[active["doc"]]["selected_fields"]] if active else []


def wait(c, test, what, timeout=60):
    try:
        return c.wait_until(test, timeout=timeout)
    except Failure:
        raise Failure(f"{what} did not come: {c.state()}")


def expect_near(got, want, what):
    check(all(abs(a - b) <= NEAR for a, b in zip(got, want)), f"{what}: {got} is not {want}")


def undo(c, label):
    c.key("Z", ["ctrl"])
    wait(c, lambda s: s["notice"] == "Undid " + label, "the undo of " + label)


def inspect(c):
    return c.request("ui.inspect", {"limit": 2000})["widgets"]


def centre(widget):
    x0, y0, x1, y1 = widget["rect"]
    return (x0 + x1) / 2, (y0 + y1) / 2


def menu_item(c, label):
    found = [w for w in inspect(c) if w.get("label") == label and w.get("rect")]
    return found[-1] if found else None


def arrange(c, on, submenu, item):
    """The context menu opened on a selected widget, its submenu, and one item."""
    c.click(x=on[0], y=on[1], button="secondary")
    wait(c, lambda s: menu_item(c, submenu) is not None, f"the context menu's {submenu!r}")
    # A menu is measured hidden in its first frame and placed in the next one.
    at = centre(c.placed(lambda: menu_item(c, submenu)))
    c.request("ui.move", {"x": at[0], "y": at[1]})
    wait(c, lambda s: menu_item(c, item) is not None, f"the submenu's {item!r}")
    at = centre(c.placed(lambda: menu_item(c, item)))
    c.click(x=at[0], y=at[1])


def shot(c, folder, name):
    if not folder:
        return
    picture = c.request("ui.screenshot")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(base64.b64decode(picture["png_base64"]))


def open_form(c, path):
    check(c.request("ui.open", {"path": path}) is not None, "ui.open " + path)
    name = os.path.basename(path)
    c.wait_until(lambda s: any(d["active"] and d["name"] == name for d in s["documents"]), timeout=60)
    run(c, "form.prepare")
    c.wait_until(lambda s: (s["left_panel"] or "").startswith("Tool"))
    c.wait_until(lambda s: 1 in {d["page"] for d in s["active"].get("pages_on_screen", [])})


def spot(c, fx, fy):
    """A point of page 1 at the fractions of its shown width and height, inside the view."""
    state = steady_view(c)
    x0, y0, x1, y1 = next(d["rect"] for d in state["active"]["pages_on_screen"] if d["page"] == 1)
    vx0, vy0, vx1, vy1 = state["active"]["viewport"]
    top, bottom = max(y0, vy0), min(y1, vy1)
    return x0 + fx * (x1 - x0), top + fy * (bottom - top)


def place_text_field(c, at, count):
    run(c, "form.add.text")
    wait(c, lambda s: (s["notice"] or "").startswith("Click on the page to add a text field"), "the tool's hint")
    c.click(x=at[0], y=at[1])
    wait(c, lambda s: len(selected(c)) == 1 and selected(c)[0][0] == f"Text{count}", f"Text{count} selected")


def placement(c, root, folder):
    """Text1 on the upright form: size, corner at the click, a move and a resize."""
    pdf = os.path.join(root, "form.pdf")
    shutil.copy(FORM, pdf)
    open_form(c, pdf)
    at = spot(c, 0.05, 0.2)
    x0, y0, x1, y1 = page_rect(c)
    scale = (x1 - x0) / WIDTH
    place_text_field(c, at, 1)
    shot(c, folder, "prepare-placed.png")
    placed = saved(c, pdf, "the placement")["Text1"]
    want_x, want_y = (at[0] - x0) / scale, HEIGHT - (at[1] - y0) / scale
    expect_near(placed, [want_x, want_y - 22, want_x + 144, want_y], "Text1 as placed")

    # A move: the rectangle shifts with the pointer, its size kept; one undo step.
    inside = (at[0] + 20 * scale, at[1] + 10 * scale)
    c.drag([inside[0], inside[1]], [inside[0] + 40, inside[1] + 30])
    wait_edit(c, "the move")
    moved = saved(c, pdf, "the move")["Text1"]
    dx, dy = 40 / scale, -30 / scale
    expect_near(moved, [placed[0] + dx, placed[1] + dy, placed[2] + dx, placed[3] + dy], "Text1 moved")
    undo(c, "Change field properties")
    expect_near(saved(c, pdf, "the move's undo")["Text1"], placed, "Text1 after undoing the move")

    # A resize by the bottom-right corner: the top-left stays.
    corner = (at[0] + 144 * scale, at[1] + 22 * scale)
    c.request("ui.move", {"x": corner[0], "y": corner[1]})
    c.drag([corner[0], corner[1]], [corner[0] + 30, corner[1] + 15])
    wait_edit(c, "the resize")
    resized = saved(c, pdf, "the resize")["Text1"]
    expect_near(resized, [placed[0], placed[1] - 15 / scale, placed[2] + 30 / scale, placed[3]], "Text1 resized")
    undo(c, "Change field properties")
    expect_near(saved(c, pdf, "the resize's undo")["Text1"], placed, "Text1 after undoing the resize")
    return pdf, scale


def arranging(c, pdf, scale, folder):
    """Three fields: the Shift marquee, a cancelled marquee, Align Left and Distribute."""
    # Left of the form's own field, which the marquee leaves out.
    first = spot(c, 0.05, 0.2)
    second, third = spot(c, 0.12, 0.35), spot(c, 0.08, 0.7)
    place_text_field(c, second, 2)
    place_text_field(c, third, 3)
    before = saved(c, pdf, "three fields")
    lefts = {before[n][0] for n in ("Text1", "Text2", "Text3")}
    check(len(lefts) == 3, f"the three fields share a left edge already: {before}")

    # The Shift marquee adds the two others to Text3.
    corner = (first[0] - 10, first[1] - 20)
    far = (second[0] + 150 * scale, third[1] + 40 * scale)
    c.request("ui.drag", {"from": list(corner), "to": list(far), "steps": 10, "modifiers": ["shift"]})
    wait(c, lambda s: len(selected(c)) == 3, "three selected by the marquee")
    check(selected(c)[0] == ("Text3", 0), f"the primary changed: {selected(c)}")
    chosen = selected(c)
    shot(c, folder, "prepare-marquee.png")

    # A plain marquee over nothing, cancelled by Escape before the release.
    empty = spot(c, 0.05, 0.9)
    c.request("ui.drag", {"from": list(empty), "to": [empty[0] + 40, empty[1] + 20], "steps": 6,
                          "key_while_held": "Escape"})
    wait(c, lambda s: selected(c) == chosen, "the selection back after Escape")

    # Align > Left: one step, the left edges equal the primary's.
    arrange(c, (third[0] + 10, third[1] + 8), "Align", "Left")
    wait_edit(c, "Align Left")
    aligned = saved(c, pdf, "Align Left")
    check(len({round(aligned[n][0], 3) for n in ("Text1", "Text2", "Text3")}) == 1, f"not aligned: {aligned}")
    check(abs(aligned["Text3"][0] - before["Text3"][0]) < 1e-3, "the primary moved")
    shot(c, folder, "prepare-aligned.png")
    undo(c, "Align fields")
    undone = saved(c, pdf, "the alignment's undo")
    for n in ("Text1", "Text2", "Text3"):
        expect_near(undone[n], before[n], f"{n} after undoing the alignment")

    # Distribute > Vertically: equal gaps, the top and bottom fields kept.
    arrange(c, (third[0] + 10, third[1] + 8), "Distribute", "Vertically")
    wait_edit(c, "Distribute Vertically")
    spread = saved(c, pdf, "Distribute")
    ordered = sorted(("Text1", "Text2", "Text3"), key=lambda n: -spread[n][3])
    gaps = [spread[ordered[i]][1] - spread[ordered[i + 1]][3] for i in range(2)]
    check(abs(gaps[0] - gaps[1]) < 1e-3, f"unequal gaps {gaps}: {spread}")
    for n in (ordered[0], ordered[2]):
        expect_near(spread[n], before[n], f"{n} at an end of the distribution")
    undo(c, "Distribute fields")
    undone = saved(c, pdf, "the distribution's undo")
    for n in ("Text1", "Text2", "Text3"):
        expect_near(undone[n], before[n], f"{n} after undoing the distribution")


def annots_places(path):
    """Page 1's Annots as object references, and each field's widget reference, from qpdf."""
    made = json.loads(tool("qpdf", "--json=2", "--json-key=pages", "--json-key=acroform", "--json-key=qpdf",
                           path).stdout)
    objects = made["qpdf"][1]
    annots = objects["obj:" + made["pages"][0]["object"]]["value"].get("/Annots", [])
    if isinstance(annots, str):
        annots = objects["obj:" + annots]["value"]
    widgets = {f["fullname"]: f["annotation"]["object"] for f in made["acroform"]["fields"]}
    return annots, widgets


def focus_by_place(c, pdf, folder):
    """The "comment" option naming a widget's place in page 1's Annots selects its field."""
    annots, widgets = annots_places(pdf)
    place = annots.index(widgets["Text2"]) + 1
    reply = c.request("ui.set", {"key": "comment", "value": f"1:{place}"})
    check(reply == {"set": "comment", "value": f"1:{place}"}, f"the comment option: {reply}")
    wait(c, lambda s: selected(c) == [("Text2", 0)], f"Text2 selected by its place 1:{place} in Annots")
    shot(c, folder, "prepare-focused.png")


def turned_page(c, root):
    """On a page turned by /Rotate 90 the click is the field's top-left in PDF space."""
    turned = os.path.join(root, "turned.pdf")
    check(tool("qpdf", "--rotate=+90:1", FORM, turned).returncode == 0, "qpdf --rotate=+90:1")
    open_form(c, turned)
    at = spot(c, 0.3, 0.3)
    x0, y0, x1, y1 = page_rect(c)
    place_text_field(c, at, 1)
    placed = saved(c, turned, "the placement on the turned page")["Text1"]
    # The turned page shows PDF y along the screen's x and PDF x down the screen.
    u, t = (at[0] - x0) / (x1 - x0), (at[1] - y0) / (y1 - y0)
    x, y = t * WIDTH, u * HEIGHT
    expect_near(placed, [x, y - 22, x + 144, y], "Text1 on the turned page")


def main():
    program = sys.argv[1]
    folder = sys.argv[2] if len(sys.argv) > 2 else None
    check(os.path.exists(FORM), FORM + " is installed (scripts/install-deps)")
    root = tempfile.mkdtemp(prefix="zt_prepare_")
    proc, details, err = start(program, root)
    try:
        c = Client(details["port"], details["token"])
        c.wait_until(lambda s: s["window"]["width"] > 0)
        pdf, scale = placement(c, root, folder)
        arranging(c, pdf, scale, folder)
        focus_by_place(c, pdf, folder)
        turned_page(c, root)
        reply = c.request("ui.quit")
        check(reply.get("quitting"), f"quit: {reply}")
        code = proc.wait(timeout=180)
        check(code == 0, f"the program did not end cleanly ({code}): {open(err).read()[-3000:]}")
    except Failure:
        print(open(err).read()[-3000:])
        raise
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        shutil.rmtree(root, ignore_errors=True)
    print("prepare: passed")


if __name__ == "__main__":
    run_checks(main)
