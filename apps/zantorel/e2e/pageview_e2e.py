#!/usr/bin/python3
"""End-to-end checks of the page view of the program itself in a real window, run under a
private Xvfb (scripts/with-xvfb). One start of the program serves every check in turn:

    pageview_e2e.py PROGRAM

The view is read over the control channel (the active tab's page, zoom, the pages drawn
and the raster memory); the window is looked at from outside: screenshots (ImageMagick)
compared with the pages drawn by mutool and pdftoppm at the same pixel scale, and the
pointer and keys sent by xdotool. A line dragged over and copied is the text pdftotext reads
there, "Fit visible" zooms as the box ImageMagick trims the page to says, a click on a section
link of a real document goes to the page of its destination in qpdf's JSON, a snapshot is
the picture mutool draws of the same area (and as close to pdftoppm's as mutool's is), a
form's required and optional fields get red and blue borders when highlighted, and the find
bar counts the hits pdftotext's text holds on three pages. A second start with the OpenGL 2 renderer (ZANTOREL_RENDERER=gl2)
shows the page fitted to the width as mutool draws it.
"""
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # the checks' own folder stays clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from shell_e2e import Failure, Session, check, wait_for  # noqa: E402
from control_e2e import Failure as ChannelFailure  # noqa: E402
from open_e2e import connect  # noqa: E402
from page_compare import WindowShots, crop, differing_share, run, visible_region  # noqa: E402

DOCUMENT = "/usr/share/doc/texlive-doc/generic/xypic/xyguide.pdf"
PAGE_WIDTH = 612  # points, every page of the document
# Pixels allowed to differ beyond the colour fuzz, as a share of the compared region:
# glyph edges anti-aliased by another renderer.
MUTOOL_SHARE = 0.01
PDFTOPPM_SHARE = 0.04
# A picture held to pdftoppm's as closely as mutool's drawing of the same area is, within this share.
RENDERER_MARGIN = 0.005


class View:
    """The active tab as the state reports it, with the drawn pages in window pixels."""

    def __init__(self, state):
        active = state["active"] or {}
        ppp = state["window"]["pixels_per_point"]
        self.zoom = active.get("zoom_percent")
        self.page = active.get("page")
        self.tiles = (active.get("raster_memory") or {}).get("tile_count", 0)
        self.drawn = {d["page"]: tuple(v * ppp for v in d["rect"]) for d in active.get("pages_on_screen", [])}
        self.viewport = tuple(v * ppp for v in active["viewport"]) if active.get("viewport", [None])[0] is not None \
            else None
        self.scale = None
        if self.drawn:
            rect = next(iter(self.drawn.values()))
            self.scale = (rect[2] - rect[0]) / PAGE_WIDTH
        self.key = (self.zoom, self.page, self.tiles, tuple(sorted(self.drawn.items())))

    def top(self):
        """The page at the top of the view and how far its top is above the window's."""
        page = min(self.drawn, key=lambda p: (self.drawn[p][3] <= 0, p)) if self.drawn else None
        return page, (-self.drawn[page][1] if page else None)

    def __repr__(self):
        return (f"zoom={self.zoom}% scale={self.scale} page={self.page} tiles={self.tiles} viewport={self.viewport} "
                f"drawn={self.drawn}")


class Program(WindowShots):
    def __init__(self, s, extra_env=None):
        # A later start writes its own control file: the one of an earlier start must not be read.
        if os.path.exists(s.path("control.json")):
            os.remove(s.path("control.json"))
        self.proc, self.c = connect(s, [DOCUMENT], extra_env)
        self.c.wait_until(lambda st: st["active"] is not None, timeout=60)
        self.window = wait_for(lambda: (subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^xyguide"],
                                                       capture_output=True, text=True).stdout.split() or [None])[0],
                               "the window showing the document")
        run(["xdotool", "windowfocus", "--sync", self.window])
        self.folder = s.root
        self.shots = 0

    def view(self):
        return View(self.c.state())

    def settled(self, condition=lambda v: True, what="the view", quiet=1.5):
        """The view once it has stayed the same for `quiet` seconds and meets the condition."""
        last = [None, time.time()]

        def steady():
            view = self.view()
            if view.key != last[0]:
                last[0], last[1] = view.key, time.time()
                return None
            return view if time.time() - last[1] >= quiet and view.drawn and condition(view) else None

        try:
            return wait_for(steady, what, timeout=120)
        except Failure as f:
            raise Failure(f"{f}: {self.view()}")

    def wheel(self, count, button):
        w, h = self.size()
        run(["xdotool", "mousemove", "--window", self.window, str(w // 2), str(h // 2)])
        for _ in range(count):
            run(["xdotool", "click", "--window", self.window, button])
            time.sleep(0.03)


def check_page_against_mutool(p, page, timeout=60):
    """The page as the window shows it against mutool's drawing at the same scale. The raster at the
    wanted scale comes on a job and replaces a first, rougher one, so screenshots are compared until
    one matches or the deadline has passed."""
    end = time.monotonic() + timeout
    while True:
        view = p.settled(lambda v: page in v.drawn, f"page {page} drawn")
        shot = p.screenshot()
        rect = view.drawn[page]
        region = visible_region(rect, view.viewport)
        reference = os.path.join(p.folder, "mutool.png")
        run(["mutool", "draw", "-q", "-r", f"{72 * view.scale:.4f}", "-o", reference, DOCUMENT, str(page)])
        share = differing_share(shot, reference, region, (round(rect[0]), round(rect[1])), p.folder)
        if share <= MUTOOL_SHARE or time.monotonic() >= end:
            break
    check(share <= MUTOOL_SHARE, f"page {page} differs from mutool's in {share:.2%} of {region} ({view}), "
                                 f"the last of the screenshots taken for {timeout} s")
    print(f"page {page} at scale {view.scale:.4f}: {share:.3%} of {region} differs from mutool's")
    return view


def check_fit(p):
    """Fitted to the width, the page fills the view's width and shows as mutool draws it at
    the same scale."""
    check(p.c.request("ui.command", {"id": "view.fit_width_scrolling"}) == {"ran": "view.fit_width_scrolling"},
          "fit width")
    view = check_page_against_mutool(p, 1)
    width = view.drawn[1][2] - view.drawn[1][0]
    check(width > (view.viewport[2] - view.viewport[0]) * 0.8, f"page 1 does not fit the width: {view}")
    check(view.page == 1, f"the current page is not page 1: {view}")


def check_wheel(p):
    """Wheel notches scroll the view down until the current page becomes a later one, and back."""
    start = p.settled(lambda v: 1 in v.drawn, "page 1 drawn")
    p.wheel(5, "5")
    moved = p.settled(what="the view after five notches")
    top_page, top = moved.top()
    check(top_page == 1 and top > 0, f"five notches did not scroll down: {moved}")
    deadline = time.time() + 60
    while p.view().page < 3 and time.time() < deadline:
        p.wheel(10, "5")
    later = p.settled(what="the view after scrolling")
    check(later.page >= 3, f"the wheel did not reach page 3: {later}")
    check(later.zoom == start.zoom, f"the wheel changed the zoom: {start} -> {later}")
    while p.view().page > 1 and time.time() < deadline + 60:
        p.wheel(10, "4")
    back = p.settled(what="the view after scrolling up")
    check(back.page == 1, f"the wheel did not come back to page 1: {back}")


def check_resize(p):
    """A narrower window draws the pages smaller and stays on the page it showed."""
    p.wheel(12, "5")
    before = p.settled(lambda v: v.top()[1] > 0, "a scrolled view")
    w, h = p.size()
    run(["xdotool", "windowsize", "--sync", p.window, str(w * 2 // 3), str(h)])
    after = p.settled(lambda v: v.scale < before.scale * 0.9, "the view refitted")
    check(after.top()[0] == before.top()[0], f"the top page changed: {before} -> {after}")
    run(["xdotool", "windowsize", "--sync", p.window, str(w), str(h)])
    p.settled(lambda v: abs(v.scale - before.scale) < 0.01, "the view at its first width")


def check_zoom(p):
    """Ctrl+plus to 400 % (the keypad plus, which needs no Shift): the page is drawn in tiles, and
    a region of it equals pdftoppm's drawing."""
    deadline = time.time() + 60
    while p.view().zoom < 400 and time.time() < deadline:
        run(["xdotool", "key", "--window", p.window, "ctrl+KP_Add"])
        p.settled(what="the view after ctrl+plus", quiet=0.5)
    # Tiles arrive from the render workers; a busy machine may take a while, and a tile can come in
    # after the view has looked still: screenshots are compared until one matches or the deadline passes.
    end = time.monotonic() + 60
    while True:
        view = p.settled(lambda v: v.zoom == 400 and v.tiles > 0, "tiles at 400 %")
        page = view.page
        rect = view.drawn[page]
        shot = p.screenshot()
        region = visible_region(rect, view.viewport)
        x, y, w, h = region
        # The region's place on the page at the raster scale, drawn alone by pdftoppm.
        px, py = x - round(rect[0]), y - round(rect[1])
        base = os.path.join(p.folder, "poppler")
        run(["pdftoppm", "-png", "-singlefile", "-r", f"{72 * view.scale:.4f}", "-f", str(page), "-l", str(page),
             "-x", str(px - 1), "-y", str(py - 1), "-W", str(w + 2), "-H", str(h + 2), DOCUMENT, base])
        share = differing_share(shot, base + ".png", region, (x - 1, y - 1), p.folder)
        if share <= PDFTOPPM_SHARE or time.monotonic() >= end:
            break
    check(share <= PDFTOPPM_SHARE, f"the region at 400 % differs from pdftoppm's in {share:.2%} ({view})")
    print(f"page {page} at 400 %: {share:.3%} of {region} differs from pdftoppm's")


LINKED = "/usr/share/doc/texlive-doc/latex/hyperref/hyperref-doc.pdf"


def destination_page(path, name):
    """The page (from 1) of the document's named destination, as qpdf's JSON gives the
    name tree and the page objects."""
    data = json.loads(run(["qpdf", "--json=2", "--json-key=pages", "--json-key=qpdf", path]))
    objects = data["qpdf"][1]

    def value(v):
        return objects.get("obj:" + v, {}).get("value") if isinstance(v, str) and v.endswith(" R") else v

    def look_up(node):
        node = value(node)
        for kid in node.get("/Kids", []):
            low, high = value(kid)["/Limits"]
            if low <= "u:" + name <= high and (found := look_up(kid)) is not None:
                return found
        names = node.get("/Names", [])
        return next((value(names[i + 1]) for i in range(0, len(names), 2) if names[i] == "u:" + name), None)

    root = value(objects["trailer"]["value"]["/Root"])
    target = look_up(value(root["/Names"])["/Dests"])
    check(target is not None, f"qpdf finds no destination {name} in {path}")
    target = target["/D"] if isinstance(target, dict) else target
    return [page["object"] for page in data["pages"]].index(target[0]) + 1


def section_link_on_first_page(path):
    """The rectangle of the first link of page 1 to a section after the first, its title
    as pdftotext reads it inside the rectangle, and the page (from 1) of its destination
    in qpdf's JSON, which holds that title on a line of its own."""
    annots = run(["mutool", "show", path, "pages/1/Annots"])
    for number in re.findall(r"(\d+) 0 R", annots):
        body = run(["mutool", "show", path, number]).replace("\n", " ")
        target = re.search(r"/D \(section\.(\d+)\)", body)
        rect = re.search(r"/Rect \[ ?([\d.\s-]+)\]", body)
        if not target or not rect or target.group(1) == "1":
            continue
        x0, y0, x1, y1 = (float(v) for v in rect.group(1).split())
        inside = run(["pdftotext", "-f", "1", "-l", "1", "-x", str(int(x0)), "-y", str(int(792 - y1)), "-W",
                      str(int(x1 - x0) + 1), "-H", str(int(y1 - y0) + 1), path, "-"])
        title = re.sub(r"^\s*\d+\s+", "", inside).strip()
        page = destination_page(path, f"section.{target.group(1)}")
        lines = run(["pdftotext", "-f", str(page), "-l", str(page), path, "-"]).splitlines()
        check(title in (line.strip() for line in lines), f"page {page}, where the link goes, has no heading {title!r}")
        return (x0, y0, x1, y1), title, page
    raise Failure("no section link on page 1")


def check_link(p):
    """A click on a section link of page 1 goes to the page of its destination, as qpdf reads it."""
    check(os.path.exists(LINKED), f"{LINKED} is not installed (scripts/install-deps)")
    opened = p.c.request("ui.open", {"path": LINKED})
    check("accepted" in opened or "opened" in opened, f"ui.open: {opened}")
    p.c.wait_until(lambda st: len(st["documents"]) == 2 and st["active"]["doc"] == st["documents"][1]["doc"],
                   timeout=60)
    check(p.c.request("ui.command", {"id": "view.fit_width_scrolling"}) == {"ran": "view.fit_width_scrolling"},
          "fit width")
    view = p.settled(lambda v: v.page == 1 and 1 in v.drawn, "page 1 drawn")
    (x0, y0, x1, y1), title, target = section_link_on_first_page(LINKED)
    # The page is 612 x 792 points; the drawn rectangle gives the scale.
    left, top, right, _ = view.drawn[1]
    scale = (right - left) / 612
    x = left + (x0 + x1) / 2 * scale
    y = top + (792 - (y0 + y1) / 2) * scale
    run(["xdotool", "mousemove", "--window", p.window, str(int(x)), str(int(y))])
    p.c.drawn()  # a frame has taken the pointer over the link
    run(["xdotool", "click", "--window", p.window, "1"])
    p.settled(lambda v: v.page == target, f"page {target} after a click on the link to {title!r}")


def drawn_in_points(p, page):
    """Page `page`'s rectangle on screen in window points, the viewport and the zoom."""
    active = p.c.state()["active"]
    rect = next(d["rect"] for d in active["pages_on_screen"] if d["page"] == page)
    return rect, active["viewport"], active["zoom_percent"]


def fully_shown_line(path, page, rect, viewport, width=612, height=792):
    """A line of page `page` with at least three words whose box lies inside the viewport:
    its box in points from the page's top-left corner, as pdftotext's layout gives it."""
    scale = (rect[2] - rect[0]) / width
    layout = run(["pdftotext", "-f", str(page), "-l", str(page), "-bbox-layout", path, "-"])
    for line in re.finditer(r'<line xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*?)</line>',
                            layout, re.S):
        x0, y0, x1, y1 = (float(v) for v in line.groups()[:4])
        if line.group(5).count("<word") < 3 or x1 - x0 < 100:
            continue
        top, bottom = rect[1] + y0 * scale, rect[1] + y1 * scale
        if top > viewport[1] + 40 and bottom < viewport[3] - 40:
            return x0, y0, x1, y1
    raise Failure(f"no line of page {page} lies inside the view")


def clipboard(target=None):
    args = ["xclip", "-o", "-selection", "clipboard"] + (["-t", target] if target else [])
    return subprocess.run(args, capture_output=True, timeout=20).stdout


def check_copy(p):
    """A drag over a line and Ctrl+C put the line's text on the clipboard, as pdftotext reads
    the same box."""
    check(p.c.request("ui.command", {"id": "view.fit_width_scrolling"}) == {"ran": "view.fit_width_scrolling"},
          "fit width")
    view = p.settled(lambda v: v.page in v.drawn, "the current page drawn")
    page = view.page
    rect, viewport, _ = drawn_in_points(p, page)
    x0, y0, x1, y1 = fully_shown_line(DOCUMENT, page, rect, viewport)
    scale = (rect[2] - rect[0]) / PAGE_WIDTH
    middle = rect[1] + (y0 + y1) / 2 * scale
    p.c.request("ui.drag", {"from": [rect[0] + (x0 + 0.5) * scale, middle],
                            "to": [rect[0] + (x1 - 0.5) * scale, middle], "steps": 12})
    time.sleep(0.5)
    p.c.request("ui.key", {"key": "C", "modifiers": ["ctrl"]})
    expected = " ".join(run(["pdftotext", "-f", str(page), "-l", str(page), "-x", str(int(x0) - 1), "-y",
                             str(int(y0)), "-W", str(int(x1 - x0) + 3), "-H", str(int(y1 - y0)), DOCUMENT,
                             "-"]).split())
    copied = wait_for(lambda: " ".join(clipboard().decode("utf-8", "replace").split()) or None, "text on the clipboard")
    check(copied == expected, f"the clipboard holds {copied!r}, pdftotext reads {expected!r}")
    print(f"copied {copied!r}")


def check_fit_visible(p):
    """"Fit visible" zooms so that the page's inked width fills the view: the zoom equals the
    formula over the box ImageMagick trims the page to."""
    check(p.c.request("ui.command", {"id": "view.fit_width_scrolling"}) == {"ran": "view.fit_width_scrolling"},
          "fit width")
    before = p.settled(lambda v: v.page in v.drawn, "the current page drawn")
    page = before.page
    rect, viewport, zoom = drawn_in_points(p, page)
    dpi = 72 * 800 / 792
    base = os.path.join(p.folder, "visible")
    run(["pdftoppm", "-png", "-singlefile", "-r", f"{dpi:.4f}", "-f", str(page), "-l", str(page), DOCUMENT, base])
    width = int(run(["identify", "-format", "%w", base + ".png"]))
    # Pixels with every channel from 240 up count as paper.
    trimmed = run(["convert", base + ".png", "-fuzz", "5.9%", "-format", "%@", "info:"])
    w, h, x, y = (int(v) for v in re.match(r"(\d+)x(\d+)\+(\d+)\+(\d+)", trimmed).groups())
    share = max(w / width, 0.01)
    expected = max(viewport[2] - viewport[0] - 32, 50) / max((rect[2] - rect[0]) * share, 1) * zoom
    check(p.c.request("ui.command", {"id": "view.fit_visible"}) == {"ran": "view.fit_visible"}, "fit visible")
    after = p.settled(lambda v: v.zoom != before.zoom, "the view zoomed to the visible content")
    check(abs(after.zoom - expected) <= 1 + expected * 0.015,
          f"fit visible gave {after.zoom} %, the trimmed box {trimmed} of {width} px gives {expected:.1f} %")
    print(f"fit visible: {after.zoom} % for the inked box {trimmed} (expected {expected:.1f} %)")


def check_snapshot(p):
    """The Snapshot tool's rectangle is copied as a picture: its size is the toast's, and its
    pixels are pdftoppm's of the same area at the same scale."""
    check(p.c.request("ui.command", {"id": "view.fit_width_scrolling"}) == {"ran": "view.fit_width_scrolling"},
          "fit width")
    view = p.settled(lambda v: v.page in v.drawn, "the current page drawn")
    page = view.page
    state = p.c.state()
    path = next(d["path"] for d in state["documents"] if d and d["doc"] == state["active"]["doc"])
    rect, viewport, _ = drawn_in_points(p, page)
    # The link may have opened another document: its page's own size in points.
    size = re.search(rf"Page +{page} size: +([\d.]+) x ([\d.]+)", run(["pdfinfo", "-f", str(page), "-l", str(page), path]))
    page_width, page_height = float(size.group(1)), float(size.group(2))
    scale = (rect[2] - rect[0]) / page_width
    # Below the quick bar that floats over the view's top-left corner.
    top = max(rect[1], viewport[1]) + 80
    start = [rect[0] + 72 * scale, top]
    end = [rect[0] + 372 * scale, top + 200 * scale]
    check(p.c.request("ui.command", {"id": "edit.snapshot"}) == {"ran": "edit.snapshot"}, "the snapshot tool")
    p.c.request("ui.drag", {"from": start, "to": end, "steps": 12})
    toast = wait_for(lambda: (lambda n: n if n and "copied" in n else None)(p.c.state().get("notice")),
                     "the snapshot's toast")
    w, h = (int(v) for v in re.search(r"\((\d+) \D (\d+) pixels\)", toast).groups())
    shot = os.path.join(p.folder, "snapshot.png")
    data = wait_for(lambda: clipboard("image/png") or None, "a picture on the clipboard")
    with open(shot, "wb") as f:
        f.write(data)
    check(run(["identify", "-format", "%wx%h", shot]) == f"{w}x{h}", f"the picture is not {w} x {h} ({toast})")
    # The scale as the program takes it: pixels per point times the exact zoom, which the
    # drawn page gives (at zoom 1 a page point is 4/3 window points); the state's
    # zoom_percent is rounded, and 79 % for 78.7 % drifts a pixel over the area.
    ppp = p.c.state()["window"]["pixels_per_point"]
    zoom = (rect[2] - rect[0]) / page_width * 3 / 4
    s = min(max(ppp * zoom, 0.5), 8)
    # The page rectangle as the program maps it: fractions of the drawn page times its size;
    # the picture is the tile of the page raster from those whole pixels on.
    x0 = (start[0] - rect[0]) / (rect[2] - rect[0]) * page_width
    y0 = (start[1] - rect[1]) / (rect[3] - rect[1]) * page_height
    origin = (math.floor(x0 * s), math.floor(y0 * s))
    poppler = os.path.join(p.folder, "snapshot-poppler")
    run(["pdftoppm", "-png", "-singlefile", "-r", f"{72 * s:.5f}", "-f", str(page), "-l", str(page), path, poppler])
    mupdf = os.path.join(p.folder, "snapshot-mutool.png")
    run(["mutool", "draw", "-q", "-r", f"{72 * s:.5f}", "-o", mupdf, path, str(page)])
    whole = (0, 0, w, h)
    at_origin = (-origin[0], -origin[1])
    # Scale, place and colour: the page's own renderer draws the same pixels at that origin.
    same = differing_share(shot, mupdf, whole, at_origin, p.folder, shifts=(0,))
    check(same <= MUTOOL_SHARE, f"the snapshot differs from mutool's drawing of the area in {same:.2%}")
    # Against pdftoppm, whose glyphs are anti-aliased and placed on the pixel grid its own
    # way (with the one-pixel shifts of its rounded baselines): the picture is as close to
    # it as the page's own renderer drawing that area is.
    ours = differing_share(shot, poppler + ".png", whole, at_origin, p.folder)
    theirs = differing_share(crop(mupdf, (origin[0], origin[1], w, h), os.path.join(p.folder, "mupdf-area.png")),
                             poppler + ".png", whole, at_origin, p.folder)
    check(ours <= theirs + RENDERER_MARGIN,
          f"the snapshot differs from pdftoppm's area in {ours:.2%}, mutool's drawing of it in {theirs:.2%}")
    print(f"snapshot {w} x {h} at {s:.5f} px/pt from pixel {origin}: {same:.2%} differs from mutool's, "
          f"{ours:.2%} from pdftoppm's (mutool's own: {theirs:.2%})")


FORM = "/usr/share/doc/texlive-doc/latex/pdfmanagement-testphase/l3pdffield-textfield.pdf"
REQUIRED_RED = (227, 34, 34)
OPTIONAL_BLUE = (110, 142, 245)


def required_copy(folder):
    """The form with its field "name" marked Required (field flag 2) and "test" left optional."""
    qdf = os.path.join(folder, "form-qdf.pdf")
    run(["qpdf", "--qdf", "--object-streams=disable", FORM, qdf])
    with open(qdf, "rb") as f:
        body = f.read()
    field = re.search(rb"\n\d+ 0 obj\n<<(?:(?!endobj).)*?/T \(name\)(?:(?!endobj).)*?endobj", body, re.S)
    check(field is not None and b"/Ff 0" in field.group(0), "the form's field \"name\" was not found")
    marked = field.group(0).replace(b"/Ff 0", b"/Ff 2")
    with open(qdf, "wb") as f:
        f.write(body[:field.start()] + marked + body[field.end():])
    out = os.path.join(folder, "form-required.pdf")
    with open(out, "wb") as f:
        subprocess.run(["fix-qdf", qdf], stdout=f, check=True)
    fields = {f["fullname"]: f for f in json.loads(run(["qpdf", "--json=2", "--json-key=acroform", out]))
              ["acroform"]["fields"]}
    check(fields["name"]["fieldflags"] == 2 and fields["test"]["fieldflags"] == 0, f"the copy's fields: {fields}")
    return out, fields


def steady_shot(p, timeout=30):
    """A screenshot of the window once two taken half a second apart, with frames drawn between them,
    are the same: the page's raster and what is drawn over it come in over frames after a change."""
    from PIL import Image, ImageChops
    last, end = p.screenshot(), time.monotonic() + timeout
    while True:
        time.sleep(0.5)
        p.c.drawn()
        shot = p.screenshot()
        with Image.open(last) as a, Image.open(shot) as b:
            if a.size == b.size and ImageChops.difference(a.convert("RGB"), b.convert("RGB")).getbbox() is None:
                return shot
        check(time.monotonic() < end, f"the window's picture kept changing for {timeout} s ({last}, {shot})")
        last = shot


def border_share(on, off, box, colour):
    """The share of the box's edge that highlighting paints in the colour. Across each
    point of the edge (from a pixel outside the box to three inside) the pixel that the
    highlighting changed most is taken; it counts when it changed towards the colour (as
    the colour painted over white would change it) by at least a third of that. The
    form's own border, in both pictures, drops out; anti-aliasing only weakens the change."""
    import numpy
    from PIL import Image
    change = (numpy.asarray(Image.open(on).convert("RGB"), dtype=float)
              - numpy.asarray(Image.open(off).convert("RGB"), dtype=float))
    towards = numpy.array(colour, dtype=float) - 255
    x0, y0, x1, y1 = (round(v) for v in box)
    sections = [[(x, y0 + d) for d in range(-1, 4)] for x in range(x0 + 3, x1 - 3)]
    sections += [[(x, y1 - 1 - d) for d in range(-1, 4)] for x in range(x0 + 3, x1 - 3)]
    sections += [[(x0 + d, y) for d in range(-1, 4)] for y in range(y0 + 3, y1 - 3)]
    sections += [[(x1 - 1 - d, y) for d in range(-1, 4)] for y in range(y0 + 3, y1 - 3)]
    painted = 0
    for section in sections:
        d = max((change[y, x] for x, y in section), key=lambda v: numpy.linalg.norm(v))
        size = numpy.linalg.norm(d)
        if size >= numpy.linalg.norm(towards) / 3 and d @ towards / (size * numpy.linalg.norm(towards)) >= 0.9:
            painted += 1
    return painted / len(sections)


def widget_on_screen(p, path, fields, name, page):
    """The widget's rectangle of field `name` in window pixels, with page `page` drawn."""
    view = p.settled(lambda v: v.page == page and page in v.drawn, f"page {page} drawn")
    rect = view.drawn[page]
    size = re.search(rf"Page +{page} size: +([\d.]+) x ([\d.]+)", run(["pdfinfo", "-f", str(page), "-l", str(page),
                                                                        path]))
    width, height = float(size.group(1)), float(size.group(2))
    scale = (rect[2] - rect[0]) / width
    number = fields[name]["annotation"]["object"].split()[0]
    x0, y0, x1, y1 = (float(v) for v in re.search(r"/Rect \[ ?([\d.\s-]+)\]",
                                                  run(["mutool", "show", path, number]).replace("\n", " ")).group(1).split())
    return (rect[0] + x0 * scale, rect[1] + (height - y1) * scale, rect[0] + x1 * scale, rect[1] + (height - y0) * scale)


def check_field_highlights(p):
    """With field highlighting switched on from the notice bar, a required text field has a
    red border and an optional one a blue border in a screenshot."""
    check(os.path.exists(FORM), f"{FORM} is not installed (scripts/install-deps)")
    path, fields = required_copy(p.folder)
    count = len(p.c.state()["documents"])
    opened = p.c.request("ui.open", {"path": path})
    check("accepted" in opened or "opened" in opened, f"ui.open: {opened}")
    p.c.wait_until(lambda st: len(st["documents"]) == count + 1 and st["active"]["doc"] == st["documents"][-1]["doc"],
                   timeout=60)
    check(p.c.request("ui.command", {"id": "view.fit_one_page"}) == {"ran": "view.fit_one_page"}, "fit page")
    p.settled(lambda v: v.page == 1 and 1 in v.drawn, "page 1 drawn")
    wait_for(lambda: any(w.get("label") == "Highlight fields" for w in p.c.request("ui.inspect", {"limit": 800})["widgets"]) or None,
             "the notice bar's \"Highlight fields\"")
    plain = steady_shot(p)
    p.c.request("ui.click", {"label": "Highlight fields"})
    wait_for(lambda: any(w.get("label") == "Hide field highlights" for w in p.c.request("ui.inspect", {"limit": 800})
                         ["widgets"]) or None, "highlighting on")
    box = widget_on_screen(p, path, fields, "name", 1)
    marked = steady_shot(p)
    # Page 3, marked first and plain once highlighting is off again.
    for _ in range(2):
        p.c.request("ui.key", {"key": "PageDown"})
    other = widget_on_screen(p, path, fields, "test", 3)
    marked3 = steady_shot(p)
    p.c.request("ui.click", {"label": "Hide field highlights"})
    wait_for(lambda: any(w.get("label") == "Highlight fields" for w in p.c.request("ui.inspect", {"limit": 800})
                         ["widgets"]) or None, "highlighting off")
    plain3 = steady_shot(p)
    for name, (on, off, at), colour, wrong in (("name", (marked, plain, box), REQUIRED_RED, OPTIONAL_BLUE),
                                               ("test", (marked3, plain3, other), OPTIONAL_BLUE, REQUIRED_RED)):
        share, mistaken = border_share(on, off, at, colour), border_share(on, off, at, wrong)
        check(share >= 0.9 and mistaken <= 0.05,
              f"field {name}: {share:.0%} of its border in {colour}, {mistaken:.0%} in {wrong} ({on}, {off}, box {at})")
        print(f"field {name}: {share:.0%} of its border in {colour}, {mistaken:.0%} in {wrong}")


FIND_DOCUMENT = "/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf"
FIND_PAGES = "1050-1052"


def find_counter(p):
    labels = [w.get("label") or "" for w in p.c.request("ui.inspect", {"limit": 800})["widgets"]]
    return next((m for m in (re.fullmatch(r"(\d+) of (\d+)(\+?)", t) for t in labels) if m), None)


def find_field(p):
    """The find bar's text field once it has the keyboard, or None."""
    return next((w for w in p.c.request("ui.inspect", {"limit": 800})["widgets"]
                 if w["role"] == "TextInput" and w.get("focused")), None)


def check_find(p):
    """The find bar on a 3-page extract counts as many hits of "pgf" as pdftotext's text
    holds, whatever their case."""
    check(os.path.exists(FIND_DOCUMENT), f"{FIND_DOCUMENT} is not installed (scripts/install-deps)")
    extract = os.path.join(p.folder, "pgf-pages.pdf")
    run(["qpdf", "--empty", "--pages", FIND_DOCUMENT, FIND_PAGES, "--", extract])
    expected = len(re.findall("pgf", run(["pdftotext", extract, "-"]), re.I))
    count = len(p.c.state()["documents"])
    opened = p.c.request("ui.open", {"path": extract})
    check("accepted" in opened or "opened" in opened, f"ui.open: {opened}")
    p.c.wait_until(lambda st: len(st["documents"]) == count + 1 and st["active"]["doc"] == st["documents"][-1]["doc"],
                   timeout=60)
    p.settled(lambda v: v.page == 1 and 1 in v.drawn, "page 1 drawn")
    check(p.c.request("ui.command", {"id": "edit.find"}) == {"ran": "edit.find"}, "edit.find")
    # Text typed in the frame the bar opens can be lost: the bar's field has the keyboard first.
    p.c.wait_until(lambda st: st["active"]["find_open"] and find_field(p) is not None, timeout=20)
    p.c.request("ui.type", {"text": "pgf"})
    p.c.wait_until(lambda st: (find_field(p) or {}).get("value") == "pgf", timeout=20)
    counter = wait_for(lambda: (lambda m: m if m and not m.group(3) else None)(find_counter(p)),
                       "the find counter after the search", timeout=60)
    check(int(counter.group(2)) == expected, f"the counter reads {counter.group(0)!r}, pdftotext holds {expected}")
    print(f"find \"pgf\" on pages {FIND_PAGES}: {counter.group(0)!r}, pdftotext holds {expected}")


def run_checks(p, steps):
    for name, step in steps:
        try:
            step(p)
        except (Failure, ChannelFailure) as e:
            raise Failure(f"{name}: {e}")
        print(f"{name}: passed")
    check(p.c.request("ui.quit")["quitting"], "quit")
    code = p.proc.wait(timeout=180)
    check(code == 0, f"exit code {code}")


def main():
    program = sys.argv[1]
    if not os.path.exists(DOCUMENT):
        print(f"FAILED: {DOCUMENT} is not installed (scripts/install-deps)")
        return 1
    s = Session(program, tempfile.mkdtemp(prefix="pageview-"))
    try:
        run_checks(Program(s), (("fit", check_fit), ("wheel", check_wheel), ("resize", check_resize),
                                ("zoom", check_zoom), ("copy", check_copy),
                                ("fit visible", check_fit_visible), ("link", check_link),
                                ("snapshot", check_snapshot), ("field highlights", check_field_highlights),
                                ("find", check_find)))
        # The OpenGL 2 renderer draws the same page.
        run_checks(Program(s, {"ZANTOREL_RENDERER": "gl2"}), (("gl2 fit", check_fit),))
        check("renderer: OpenGL (OpenGL 2.1;" in s.log(), "the second start drew with OpenGL 2")
    except (Failure, ChannelFailure) as f:
        print(f"FAILED: {f}\n(files in {s.root})")
        s.print_error_logs()
        s.kill_all()
        return 1
    shutil.rmtree(s.root, ignore_errors=True)
    print("pageview: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
