#!/usr/bin/python3
"""End-to-end checks of the page view in a window of its own, run under a private Xvfb
(scripts/with-xvfb), kept for the host's OpenGL 2 renderer (--gl2); the program's own
page view is checked by apps/zantorel/e2e/pageview_e2e.py.

    pageview_e2e.py CASE HOST

HOST is zt_pageview_host: a window showing one PDF in the page view, which reports the
view's zoom, raster scale, current page and the drawn page rectangles on its output.
Each case looks at the window from outside: screenshots (ImageMagick) compared with
the pages drawn by mutool and pdftoppm at the same pixel scale, and the pointer and
keys sent by xdotool.
"""
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no cache folder beside the shared helpers
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "apps",
                                "zantorel", "e2e"))
from shell_e2e import Failure, check, wait_for  # noqa: E402
from page_compare import WindowShots, differing_share, run, visible_region  # noqa: E402

DOCUMENT = "/usr/share/doc/texlive-doc/generic/xypic/xyguide.pdf"
# Pixels allowed to differ beyond the colour fuzz, as a share of the compared region:
# glyph edges anti-aliased by another renderer.
MUTOOL_SHARE = 0.01
PDFTOPPM_SHARE = 0.04


class View:
    """The host's last report: zoom, scale, current page, top place and drawn pages."""

    def __init__(self, lines):
        self.zoom = self.scale = None
        self.page = self.top_page = None
        self.tiles = 0
        self.top = None
        self.drawn = {}
        for line in lines:
            if line.startswith("view "):
                fields = dict(f.split("=") for f in line.split()[1:])
                self.zoom = float(fields["zoom"])
                self.scale = float(fields["scale"])
                self.page = int(fields["page"])
                self.tiles = int(fields["tiles"])
                self.top_page = int(fields["top_page"]) if "top_page" in fields else None
                self.top = float(fields["top"]) if "top" in fields else None
                self.drawn = {}
            elif line.startswith("drawn "):
                parts = line.split()
                self.drawn[int(parts[1])] = tuple(float(v) for v in parts[2:6])

    def __repr__(self):
        return (f"zoom={self.zoom} scale={self.scale} page={self.page} tiles={self.tiles} "
                f"top={self.top_page}:{self.top} drawn={self.drawn}")


class Host(WindowShots):
    def __init__(self, program, folder, args, document=DOCUMENT):
        self.folder = folder
        self.out_path = os.path.join(folder, "host.out")
        self.err_path = os.path.join(folder, "host.err")
        env = dict(os.environ)
        for name, sub in (("XDG_CONFIG_HOME", "config"), ("XDG_STATE_HOME", "state"), ("XDG_RUNTIME_DIR", "run")):
            path = os.path.join(folder, sub)
            os.makedirs(path, mode=0o700, exist_ok=True)
            env[name] = path
        self.proc = subprocess.Popen([program] + args + [document], env=env, stdout=open(self.out_path, "w"),
                                     stderr=open(self.err_path, "w"))
        self.window = wait_for(self.find_window, "the host's window")
        run(["xdotool", "windowfocus", "--sync", self.window])
        self.shots = 0

    def find_window(self):
        check(self.proc.poll() is None, f"the host ended early: {self.errors()}")
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^PDF Ostrel"], capture_output=True,
                               text=True)
        ids = found.stdout.split()
        return ids[0] if ids else None

    def errors(self):
        with open(self.err_path, encoding="utf-8", errors="replace") as f:
            return f.read()[-3000:]

    def output(self):
        with open(self.out_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def renderer(self):
        match = re.search(r"^renderer (.*) max_texture (\d+)$", self.output(), re.M)
        return (match.group(1), int(match.group(2))) if match else None

    def view(self):
        return View(self.output().splitlines())

    def settled(self, condition=lambda v: True, what="the view", quiet=1.5):
        """The view once its report has stayed the same for `quiet` seconds and meets the condition."""
        last = [None, time.time()]

        def steady():
            text = self.output()
            if text != last[0]:
                last[0], last[1] = text, time.time()
                return None
            view = View(text.splitlines())
            return view if time.time() - last[1] >= quiet and view.zoom is not None and condition(view) else None

        try:
            return wait_for(steady, what, timeout=120)
        except Failure as f:
            raise Failure(f"{f}: {self.view()}\n{self.dump()}")

    def dump(self):
        """The host's raster requests and render queue, written by its next frame."""
        if self.proc.poll() is not None:
            return "(the host has ended)"
        self.proc.send_signal(signal.SIGUSR1)
        time.sleep(2)
        lines = [line for line in self.errors().splitlines() if line.startswith("dump:")]
        return "\n".join(lines) if lines else "(no frame ran to answer the dump request)"

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            code = self.proc.wait(timeout=60)
            check(code == 0, f"the host ended with {code}: {self.errors()}")


def check_page_against_mutool(host, folder, page=1):
    view = host.settled(lambda v: page in v.drawn, f"page {page} drawn")
    time.sleep(1.0)  # the raster at the wanted scale replaces the first one
    view = host.settled(lambda v: page in v.drawn, f"page {page} drawn")
    shot = host.screenshot()
    rect = view.drawn[page]
    region = visible_region(rect, (0, 0) + host.size())
    reference = os.path.join(folder, "mutool.png")
    run(["mutool", "draw", "-q", "-r", f"{72 * view.scale:.4f}", "-o", reference, DOCUMENT, str(page)])
    share = differing_share(shot, reference, region, (round(rect[0]), round(rect[1])), folder)
    check(share <= MUTOOL_SHARE, f"page {page} differs from mutool's in {share:.2%} of {region} ({view})")
    print(f"page {page} at scale {view.scale:.4f}: {share:.3%} of {region} differs from mutool's")
    return view


def case_fit(host, folder):
    """The page fills the width of the window and shows as mutool draws it at the same scale."""
    view = check_page_against_mutool(host, folder)
    width = view.drawn[1][2] - view.drawn[1][0]
    check(width > host.size()[0] * 0.8, f"page 1 does not fit the width: {view}")
    check(view.page == 1, f"the current page is not page 1: {view}")


def case_gl2(host, folder):
    """The OpenGL 2 renderer shows the same page."""
    name, _ = wait_for(host.renderer, "the renderer's name")
    print(f"renderer: {name}")
    case_fit(host, folder)


LINKED = "/usr/share/doc/texlive-doc/latex/hyperref/hyperref-doc.pdf"


def section_link_on_first_page(path):
    """The rectangle of the first link of page 1 to a section after the first, its title
    as pdftotext reads it inside the rectangle, and the first later page (from 1) that
    holds that title on a line of its own."""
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
        pages = int(re.search(r"Pages:\s+(\d+)", run(["pdfinfo", path])).group(1))
        for k in range(2, pages + 1):
            lines = run(["pdftotext", "-f", str(k), "-l", str(k), path, "-"]).splitlines()
            if title in (line.strip() for line in lines):
                return (x0, y0, x1, y1), title, k
        raise Failure(f"no page holds the heading {title!r}")
    raise Failure("no section link on page 1")


def case_link(host, folder):
    view = host.settled(lambda v: 1 in v.drawn, "page 1 drawn")
    (x0, y0, x1, y1), title, target = section_link_on_first_page(LINKED)
    # The page is 612 x 792 points; the drawn rectangle gives the scale.
    left, top, right, _ = view.drawn[1]
    scale = (right - left) / 612
    x = left + (x0 + x1) / 2 * scale
    y = top + (792 - (y0 + y1) / 2) * scale
    run(["xdotool", "mousemove", "--window", host.window, str(int(x)), str(int(y))])
    time.sleep(0.5)
    run(["xdotool", "click", "--window", host.window, "1"])
    host.settled(lambda v: v.page == target, f"page {target} after a click on the link to {title!r}")


CASES = {"fit": ([], case_fit), "gl2": (["--gl2"], case_gl2), "link": ([], case_link)}
DOCUMENTS = {"link": LINKED}


def main():
    name, program = sys.argv[1], sys.argv[2]
    args, case = CASES[name]
    document = DOCUMENTS.get(name, DOCUMENT)
    if not os.path.exists(document):
        print(f"SKIPPED: {document} is not installed")
        return 0
    folder = tempfile.mkdtemp(prefix=f"pageview-{name}-")
    host = None
    try:
        host = Host(program, folder, args, document)
        case(host, folder)
        host.stop()
    except Failure as f:
        print(f"FAILED: {name}: {f}\n(files in {folder})")
        if host and host.proc.poll() is None:
            host.proc.kill()
        if host:
            print(host.errors())
        return 1
    print(f"passed: {name}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
