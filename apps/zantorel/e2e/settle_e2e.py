#!/usr/bin/python3
"""End-to-end check that what the user does shows without further input, under a private Xvfb.

    settle_e2e.py PROGRAM

Real X input (xdotool), then the screen is read from the X server (not through the
program, whose screenshots draw a frame of their own) while nothing else comes in:
- a freehand stroke drawn with the Draw tool is on the page after the button is released;
- a sticky note typed into its composer and posted: the composer goes;
- on the Organise grid, card 3 dragged before card 1: the first place shows page 3.
Then two more files open and each tab is viewed in turn: only the tab shown holds page
images (the image_bytes of ui.tabs), the first one fills again when it is shown once
more, and on Home no tab holds any.
Each change must be on the screen once it has settled, the note's within 0.45 s (before, each
waited for the next pointer move or a caret's blink), and the time it took is printed.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import Xlib.X
import Xlib.display

from control_e2e import Client, Failure, RealPointer, check, quit_cleanly, run_checks, start, write_pdf

# The screen counts as settled once it has not changed for STEADY_S.
STEADY_S = 1.0
# The frames after a click take 30 to 230 ms here (sanitizers, a software renderer, a
# loaded machine). The composer's caret blinks at 0.8 s and 1.2 s of each 1.2 s, and a
# blink draws a frame: without the frames owed to input the composer would go at the next
# one. A page drawn again on a job takes longer.
FRAMES_LIMIT_S = 0.45
RENDER_LIMIT_S = 2.0


def x(*args):
    subprocess.run(["xdotool", *args], check=True, timeout=30)


class Screen:
    """Reads pixels of the program's window straight from the X server."""

    def __init__(self, pid):
        found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(pid)],
                               capture_output=True, text=True, timeout=30).stdout.split()
        check(found, "the program has no visible window")
        self.window = found[-1]
        self.display = Xlib.display.Display()
        self.root = self.display.screen().root
        at = self.display.create_resource_object("window", int(self.window)).translate_coords(self.root, 0, 0)
        self.x0, self.y0 = -at.x, -at.y

    def pixels(self, rect):
        """The (r, g, b) pixels of a window rectangle [x0, y0, x1, y1], row by row."""
        left, top = int(rect[0]), int(rect[1])
        width, height = max(1, int(rect[2]) - left), max(1, int(rect[3]) - top)
        data = self.root.get_image(self.x0 + left, self.y0 + top, width, height, Xlib.X.ZPixmap, 0xFFFFFFFF).data
        return [(data[i + 2], data[i + 1], data[i]) for i in range(0, len(data), 4)]

    def move(self, px, py):
        x("mousemove", "--window", self.window, str(int(px)), str(int(py)))

    def on_root(self, px, py):
        """A window point on the screen, where the real pointer is moved."""
        return self.x0 + px, self.y0 + py

    def click(self, px, py):
        self.move(px, py)
        x("click", "1")


def settled(read, what, limit):
    """Reads the screen without any input until it has not changed for STEADY_S; answers
    the last reading and the seconds from the start to its last change, which must be
    within `limit`."""
    start_s = time.monotonic()
    last, changed_s = read(), 0.0
    while time.monotonic() - start_s - changed_s < STEADY_S:
        check(time.monotonic() - start_s < limit + STEADY_S, f"{what} kept changing for {limit} s")
        time.sleep(0.005)
        now = read()
        if now != last:
            last, changed_s = now, time.monotonic() - start_s
    check(changed_s <= limit, f"{what} showed only {changed_s * 1000:.0f} ms after the last input")
    return last, changed_s


def widgets(c):
    return c.request("ui.inspect")["widgets"]


def widget(c, label, role=None):
    found = [w for w in widgets(c) if "rect" in w and w.get("label") == label and (role is None or w.get("role") == role)]
    return found[-1] if found else None


def centre(rect):
    return (rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2


def blue(p):
    return p[2] > 150 and p[0] < 120


def bar_height(pixels, rect):
    """How far down a card its page's black bar lies: the mean row of the dark pixels of
    the card's upper part, the thumbnail (its number and buttons are below it)."""
    width = max(1, int(rect[2]) - int(rect[0]))
    thumbnail = 0.7 * (rect[3] - rect[1])
    rows = [i // width for i, p in enumerate(pixels) if max(p) < 40 and i // width < thumbnail]
    check(rows, "a card shows no black bar")
    return sum(rows) / len(rows)


def pages_pdf(path, count):
    """Pages told apart at a glance: page k has a black bar at k tenths of its height."""
    bodies = ["<< /Type /Catalog /Pages 2 0 R >>",
              "<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join(f"{3 + 2 * k} 0 R" for k in range(count)), count)]
    for k in range(count):
        ops = f"0 0 0 rg 60 {700 - 60 * k} 490 50 re f"
        bodies.append(f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents {4 + 2 * k} 0 R >>")
        bodies.append(f"<< /Length {len(ops)} >>\nstream\n{ops}\nendstream")
    write_pdf(path, bodies)


def stroke_case(c, screen):
    c.click(id=widget(c, "Draw", "Button")["id"])
    time.sleep(0.5)
    path = [(520 + i * 12, 420 + (i % 4) * 10) for i in range(20)]
    region = [500, 400, 780, 470]
    check(not any(blue(p) for p in screen.pixels(region)), "the page is not blank where the stroke goes")
    # The press and the moves are each drawn before the next (on a loaded machine a stroke
    # paced by the clock reaches the page in a frame or two); the release is left alone.
    pointer = RealPointer(c.drawn)
    pointer.move(*screen.on_root(*path[0]))
    pointer.down()
    for point in path[1:]:
        pointer.move(*screen.on_root(*point))
    x("mouseup", "1")
    shown, took = settled(lambda: screen.pixels(region), "the released stroke", RENDER_LIMIT_S)
    check(sum(blue(p) for p in shown) > 100, "the stroke is not on the page once the button was released")
    print(f"settle: the freehand stroke was drawn for good {took * 1000:.0f} ms after the release")
    c.click(id=widget(c, "Select (V)", "Button")["id"])


def note_case(c, screen):
    c.click(id=widget(c, "Add a sticky note", "Button")["id"])
    time.sleep(0.5)
    screen.click(600, 600)
    # Text typed before the composer's field has the keyboard is lost.
    c.wait_until(lambda s: widget(c, "Post") is not None and any(
        w.get("role") == "TextInput" and w.get("focused") for w in widgets(c)), timeout=20)
    c.type("Shown at once")
    c.wait_until(lambda s: widget(c, "Post")["enabled"], timeout=10)
    post = c.placed(lambda: widget(c, "Post"))["rect"]
    screen.move(*centre(post))
    c.drawn()  # the button's hover look is drawn
    before = screen.pixels(post)
    x("click", "1")
    shown, took = settled(lambda: screen.pixels(post), "the posted note's closed composer", FRAMES_LIMIT_S)
    check(shown != before, "the composer is still on the screen after Post")
    # The Comments panel has a Post button of its own for replies.
    c.wait_until(lambda s: not any(w.get("label") == "Post" and w.get("rect") == post for w in widgets(c)), timeout=10)
    check(c.state()["documents"][0]["dirty"], "posting the note changed nothing")
    print(f"settle: the note's composer went {took * 1000:.0f} ms after Post was clicked")


def organise_case(c, screen):
    check(c.request("ui.command", {"id": "page.organize"}) == {"ran": "page.organize"}, "page.organize")
    c.wait_until(lambda s: s["active"] and s["active"]["organize"], timeout=20)
    c.wait_until(lambda s: widget(c, "Page 3") is not None, timeout=20)
    first, third = c.placed(lambda: widget(c, "Page 1"))["rect"], c.placed(lambda: widget(c, "Page 3"))["rect"]
    # The cards' thumbnails are drawn on a job: the screen is read until both show their bars.
    bars = {}

    def both_bars(_):
        for name, rect in (("first", first), ("third", third)):
            try:
                bars[name] = bar_height(screen.pixels(rect), rect)
            except Failure:
                bars[name] = None
        return None not in bars.values()

    try:
        c.wait_until(both_bars, timeout=60)
    except Failure:
        raise Failure(f"the cards of pages 1 and 3 show no black bars within 60 s: {bars}") from None
    third_bar = bars["third"]
    check(abs(bars["first"] - third_bar) > 10, f"the cards of pages 1 and 3 look alike: {bars}")
    pointer = RealPointer(c.drawn)
    pointer.move(*screen.on_root(*centre(third)))
    time.sleep(0.5)  # the card's hover look settles
    pointer.down()
    target = (first[0] + 12, (first[1] + first[3]) / 2)
    for step in range(1, 13):
        pointer.move(*screen.on_root(centre(third)[0] + (target[0] - centre(third)[0]) * step / 12,
                                     centre(third)[1] + (target[1] - centre(third)[1]) * step / 12))
    x("mouseup", "1")
    shown, took = settled(lambda: screen.pixels(first), "the new card order", RENDER_LIMIT_S)
    check(abs(bar_height(shown, first) - third_bar) <= 3,
          f"the first place does not show page 3 once the card was dropped ({bar_height(shown, first)} against {third_bar})")
    print(f"settle: the dropped card showed in its place {took * 1000:.0f} ms after the release")


def hidden_tabs_case(c, root):
    paths = []
    for name in ("second.pdf", "third.pdf"):
        paths.append(os.path.join(root, name))
        pages_pdf(paths[-1], 2)
        check(c.request("ui.open", {"path": paths[-1]}) is not None, f"ui.open {name}")
    c.wait_until(lambda s: len(s["documents"]) == 3, timeout=60)

    def shown(name):
        """Waits until `name` is the active tab and holds page images, and the hidden tabs have let
        theirs go (a frame or so after the shown one filled); the state then."""
        seen = {}

        def settled(s):
            seen.clear()
            seen.update(c.image_bytes(s))
            return (any(d["active"] and d["name"] == name for d in s["documents"]) and seen[name] > 0
                    and all(seen[d["name"]] == 0 for d in s["documents"] if not d["active"]))

        try:
            return c.wait_until(settled, timeout=60)
        except Failure:
            raise Failure(f"while {name} shows, the tabs hold {seen} bytes of page images") from None

    for name in ("pages.pdf", "second.pdf", "third.pdf", "pages.pdf"):
        while not any(d["active"] and d["name"] == name for d in c.state()["documents"]):
            c.request("ui.command", {"id": "view.next_tab"})
            time.sleep(0.2)
        state = shown(name)
        held = c.image_bytes(state)
        hidden = {d["name"]: held[d["name"]] for d in state["documents"] if not d["active"]}
        check(all(v == 0 for v in hidden.values()), f"hidden tabs hold page images while {name} shows: {hidden}")
    check("error" not in c.click(label="Home"), "the Home button")
    state = c.wait_until(lambda s: not any(c.image_bytes(s).values()), timeout=20)
    print(f"settle: three tabs viewed in turn, only the shown one held page images; on Home none "
          f"({list(c.image_bytes(state).values())})")


def main():
    program = sys.argv[1]
    root = tempfile.mkdtemp(prefix="zt_settle_")
    proc = None
    try:
        pdf = os.path.join(root, "pages.pdf")
        pages_pdf(pdf, 4)
        proc, details, err = start(program, root, [pdf])
        c = Client(details["port"], details["token"])
        c.wait_until(lambda s: s["window"]["width"] > 0 and len(s["documents"]) == 1, timeout=60)
        c.wait_until(lambda s: widget(c, "Draw", "Button") is not None, timeout=30)
        screen = Screen(proc.pid)
        stroke_case(c, screen)
        note_case(c, screen)
        organise_case(c, screen)
        hidden_tabs_case(c, root)
        quit_cleanly(c, proc)
    finally:
        if proc and proc.poll() is None:
            proc.kill()
            proc.wait(timeout=180)
        shutil.rmtree(root, ignore_errors=True)
    print("settle: passed")


if __name__ == "__main__":
    run_checks(main)
