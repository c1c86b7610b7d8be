#!/usr/bin/python3
"""End-to-end check of typing in a paragraph of the whole pgfmanual (1,321 pages), under a
private Xvfb.

    edit_text_keys_e2e.py PROGRAM [SHOT.png]

On page 200, with the text-and-image editing tool, a click into a body paragraph (found
with pdftotext's word boxes) opens its editing field. Every key the field moves the caret
and selects with is pressed in turn: Left, Right, Up, Down, Home, End, PageUp, PageDown,
Ctrl+Home, Ctrl+End, Ctrl+Shift+Right, Ctrl+Shift+Left and Ctrl+A (then Right). After each
the view is where it was (the page, the viewport and the page's place on screen) and the
field is still open, with the document unchanged. Then " Quixotic Zebras wolvs" is typed
at the end of the text and Ctrl+Backspace takes the last word back (Backspace the space
before it); a double click on the clicked word selects it whole, so that "Wombat" typed
replaces it, and one Ctrl+Z brings the word back and keeps the words typed before.
Ctrl+Return commits the paragraph and Ctrl+S saves it: pdftotext reads the typed words
on page 200, every letter of them, where mutool places it, is drawn in the page pdftoppm
renders, and mutool finds each in the face of the paragraph's own words (its subset shows
them all). Then the Add text tool opens a text box in the page's
bottom margin and the same keys are pressed in it, with the same checks; "Zebrafinch"
typed there and ✓ are saved, read by pdftotext and drawn by pdftoppm. With a second
argument the window with the open field is kept there as a PNG.
"""
import base64
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from control_e2e import Client, check, quit_cleanly, run_checks, standing_field, start

MANUAL = "/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf"
PAGE = 200
TYPED = " Quixotic Zebras"
BOXED = "Zebrafinch"
KEYS = [("Left", []), ("Right", []), ("Up", []), ("Down", []), ("Home", []), ("End", []), ("PageUp", []),
        ("PageDown", []), ("Home", ["ctrl"]), ("End", ["ctrl"]), ("Right", ["ctrl", "shift"]),
        ("Left", ["ctrl", "shift"]), ("A", ["ctrl"]), ("Right", [])]


def body_word(path):
    """The second word of the first block of at least three long lines on the page: its box,
    in points from the top left, and its text."""
    xml = subprocess.run(["pdftotext", "-bbox-layout", "-f", str(PAGE), "-l", str(PAGE), path, "-"],
                         capture_output=True, text=True, check=True).stdout
    for block in re.findall(r"<block .*?</block>", xml, re.S):
        lines = re.findall(r"<line (.*?)</line>", block, re.S)
        if len(lines) < 3:
            continue
        words = re.findall(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>',
                           lines[0])
        if len(words) >= 6:
            return [float(v) for v in words[1][:4]], words[1][4]
    raise AssertionError("no body paragraph on the page")


def body_paragraph(path):
    """The box of body_word's word."""
    return body_word(path)[0]


def letters(text):
    return [ch for ch in text if not ch.isspace()]


def mutool_chars(path):
    """The letters mutool reads on the page, in its order: (letter, font, x0, y0, x1, y1)."""
    stext = subprocess.run(["mutool", "draw", "-q", "-F", "stext", "-o", "-", path, str(PAGE)], capture_output=True,
                           text=True).stdout
    chars = []
    for font, body in re.findall(r'<font name="([^"]*)"[^>]*>(.*?)</font>', stext, re.S):
        for quad, c in re.findall(r'<char quad="([^"]*)"[^>]* c="([^"]*)"/>', body):
            q = [float(v) for v in quad.split()]
            if not c.isspace():
                chars.append((c, font, min(q[0::2]), min(q[1::2]), max(q[0::2]), max(q[1::2])))
    return chars


def face_problem(path, text, neighbour):
    """Whether a letter of `text` stands in another face than `neighbour`, the word before
    it in the paragraph, as mutool reads the page."""
    chars = mutool_chars(path)
    seq = "".join(c[0] for c in chars)
    wanted = "".join(letters(neighbour + text))
    at = seq.find(wanted)
    if at < 0:
        return "mutool does not read the typed words after the paragraph's last word"
    faces = [c[1] for c in chars[at:at + len(wanted)]]
    own = faces[len(letters(neighbour)) - 1]
    others = sorted({f"{c[0]} in {c[1]}" for c in chars[at + len(letters(neighbour)):at + len(wanted)] if c[1] != own})
    return f"typed letters not in the paragraph's face {own}: {others}" if others else None


def field_value(c):
    """The text of the paragraph's field: the longest text field of the window."""
    found = [w.get("value", "") for w in c.request("ui.inspect", {"limit": 3000})["widgets"]
             if w.get("role") == "TextInput" and not standing_field(w)]
    return max(found, key=len, default="")


def word_keys(c, inside, word):
    """Ctrl+Backspace, a double click and Ctrl+Z in the open field, as a user types and
    corrects. Returns the field's text with TYPED at its end."""
    c.key("End", ["ctrl"])
    c.type(TYPED + " wolvs")
    c.wait_until(lambda st: field_value(c).endswith(TYPED + " wolvs"), timeout=15)
    c.key("Backspace", ["ctrl"])
    c.wait_until(lambda st: not field_value(c).endswith("wolvs"), timeout=15)
    value = field_value(c)
    check(value.endswith(TYPED + " "), f"Ctrl+Backspace did not take one word back: {value[-40:]!r}")
    c.key("Backspace")
    c.wait_until(lambda st: field_value(c).endswith(TYPED), timeout=15)
    typed = field_value(c)
    check(typed.count(word) >= 1, f"the field does not hold the clicked word {word!r}")
    # Two clicks over the channel make a double click when they come within the toolkit's
    # interval; on a loaded machine the pair may come apart, and the try is undone.
    replaced = typed.replace(word, "Wombat", 1)
    for _ in range(3):
        c.click(**inside)
        c.click(**inside)
        time.sleep(0.3)
        c.type("Wombat")
        c.wait_until(lambda st: field_value(c) != typed, timeout=15)
        if field_value(c) == replaced:
            break
        print(f"edit text keys: the two clicks came apart, tried again: {field_value(c)[:60]!r}")
        for _ in range(8):
            if field_value(c) == typed:
                break
            c.key("Z", ["ctrl"])
            time.sleep(0.3)
    check(field_value(c) == replaced, f"a double click did not select {word!r}: {field_value(c)[:80]!r}")
    c.key("Z", ["ctrl"])
    c.wait_until(lambda st: field_value(c) != replaced, timeout=15)
    check(field_value(c) == typed, f"one Ctrl+Z did not give the word back: {field_value(c)[:80]!r}")
    return typed


def drawn_letters_problem(path, root, text):
    """What keeps the text from being read and drawn on the page: pdftotext must read it,
    and each of its letters must be drawn (pdftoppm) in the box mutool gives it."""
    read = subprocess.run(["pdftotext", "-f", str(PAGE), "-l", str(PAGE), path, "-"], capture_output=True,
                          text=True).stdout
    wanted = "".join(letters(text))
    if wanted not in "".join(letters(read)):
        return "pdftotext does not read the typed words"
    chars = [(c[0],) + c[2:] for c in mutool_chars(path)]
    seq = "".join(c[0] for c in chars)
    at = seq.find(wanted)
    if at < 0:
        return "mutool does not read the typed words in one piece"
    image = os.path.join(root, "page")
    subprocess.run(["pdftoppm", "-gray", "-r", "144", "-f", str(PAGE), "-l", str(PAGE), "-singlefile", path, image],
                   check=True)
    with open(image + ".pgm", "rb") as f:
        f.readline()
        width, height = (int(v) for v in f.readline().split())
        f.readline()
        pixels = f.read()
    for c, x0, y0, x1, y1 in chars[at:at + len(wanted)]:
        w = x1 - x0
        xs = range(int((x0 + 0.2 * w) * 2), max(int((x1 - 0.2 * w) * 2), int((x0 + 0.2 * w) * 2)) + 1)
        values = [pixels[y * width + x] for y in range(int(y0 * 2), min(int(y1 * 2) + 1, height)) for x in xs
                  if x < width]
        if not values or max(values) - min(values) < 64:
            return f"pdftoppm draws no {c!r}"
    return None


def keys_stay(c, drawn, still_open):
    """Every key of KEYS, pressed in the open field, leaves the view, the page's place and the
    document as they were and the field open."""
    view = c.state()["active"]
    for key, mods in KEYS:
        c.key(key, mods)
        # A view that a key moved moves over frames: the window draws for a while before the look.
        end = time.monotonic() + 0.4
        while time.monotonic() < end:
            c.state()
            time.sleep(0.05)
        now = c.state()
        name = "+".join(mods + [key])
        check(now["active"]["page"] == PAGE, f"{name} turned the view to page {now['active']['page']}")
        check(now["active"]["viewport"] == view["viewport"], f"{name} moved the view")
        check({d["page"]: d["rect"] for d in now["active"]["pages_on_screen"]}.get(PAGE) == drawn[PAGE],
              f"{name} moved the page on screen")
        check(not now["documents"][0]["dirty"], f"{name} changed the document")
        check(still_open(), f"{name} ended the editing")


def text_box(c):
    found = [w for w in c.request("ui.inspect", {"limit": 3000})["widgets"] if w.get("description") == "Type text"]
    return found[-1] if found else None


def text_box_checks(c, path, root):
    check(c.request("ui.command", {"id": "edit.text"}) == {"ran": "edit.text"}, "edit.text")
    # The page's place, for the click and for the keys' checks, once the tool's panel is in.
    state = c.steady_page(lambda s: s["quick_tool"] == "add-text" and s["active"]["page"] == PAGE
                          and any(d["page"] == PAGE for d in s["active"]["pages_on_screen"]), timeout=60)
    drawn = {d["page"]: d["rect"] for d in state["active"]["pages_on_screen"]}
    x0, y0, x1, y1 = drawn[PAGE]
    c.click(x=x0 + 0.15 * (x1 - x0), y=y0 + 0.95 * (y1 - y0))
    c.wait_until(lambda st: text_box(c) is not None, timeout=30)
    c.type(BOXED[:5])
    keys_stay(c, drawn, lambda: text_box(c) is not None)
    c.key("End", ["ctrl"])
    c.type(BOXED[5:])
    c.wait_until(lambda st: (text_box(c) or {}).get("value") == BOXED, timeout=15)
    done = [w for w in c.request("ui.inspect", {"limit": 3000})["widgets"]
            if w.get("label") == "Done adding text" and "rect" in w]
    check(done, "no ✓ beside the box")
    r = done[-1]["rect"]
    c.click(x=(r[0] + r[2]) / 2, y=(r[1] + r[3]) / 2)
    c.wait_until(lambda st: st["documents"][0]["dirty"], timeout=60)
    c.key("S", ["ctrl"])
    c.wait_until(lambda st: not st["documents"][0]["dirty"], timeout=120)
    problem = drawn_letters_problem(path, root, BOXED)
    check(problem is None, f"saved page {PAGE} with the text box: {problem}")


def text_fields(c):
    return len([w for w in c.request("ui.inspect", {"limit": 3000})["widgets"]
                if w.get("role") == "TextInput" and not standing_field(w)])


def main():
    program = sys.argv[1]
    keep = sys.argv[2] if len(sys.argv) > 2 else None
    root = tempfile.mkdtemp(prefix="zt_edit_keys_")
    path = os.path.join(root, "pgfmanual.pdf")
    shutil.copyfile(MANUAL, path)
    word, word_text = body_word(path)
    proc, details, err = start(program, root, [path], {"LOCALAPPDATA": os.path.join(root, "local")})
    try:
        c = Client(details["port"], details["token"])
        c.wait_until(lambda s: len(s["documents"]) == 1, timeout=120)
        check(c.request("ui.set", {"key": "page", "value": str(PAGE)}).get("set") == "page", "go to the page")
        c.wait_until(lambda s: s["active"]["page"] == PAGE, timeout=60)
        check(c.request("ui.command", {"id": "view.fit_one_page"}) == {"ran": "view.fit_one_page"}, "fit page")
        check(c.request("ui.command", {"id": "edit.edit_text"}) == {"ran": "edit.edit_text"}, "edit.edit_text")
        # The page's place every later look is held to: once the layout stands still with the
        # page fit, the tool's panel open and its hint gone.
        state = c.steady_page(lambda s: s["active"]["fit"] == "Page" and s["active"]["page"] == PAGE
                              and s["quick_tool"] == "edit-text" and (s["left_panel"] or "").startswith("Tool")
                              and s["notice"] is None, timeout=120)["active"]
        drawn = {d["page"]: d["rect"] for d in state["pages_on_screen"]}
        check(PAGE in drawn, f"page {PAGE} is not on screen: {state['pages_on_screen']}")
        x0, y0, x1, _ = drawn[PAGE]
        s = (x1 - x0) / 612  # pgfmanual's pages are 612 points wide (US Letter)
        inside = {"x": x0 + (word[0] + word[2]) / 2 * s, "y": y0 + (word[1] + word[3]) / 2 * s}
        c.request("ui.move", inside)
        c.drawn()
        fields = text_fields(c)
        c.click(**inside)
        c.wait_until(lambda st: text_fields(c) > fields, timeout=30)
        field_open = lambda: text_fields(c) > fields  # noqa: E731
        if keep:
            with open(keep, "wb") as f:
                f.write(base64.b64decode(c.screenshot()[0]["png_base64"]))
        keys_stay(c, drawn, field_open)
        typed = word_keys(c, inside, word_text)
        check(c.state()["active"]["page"] == PAGE, "the word keys moved the view")
        last_word = typed[:-len(TYPED)].split()[-1]
        c.key("Enter", ["ctrl"])
        state = c.wait_until(lambda st: st["documents"][0]["dirty"], timeout=60)
        check("failed" not in (state.get("notice") or ""), f"the edit failed: {state.get('notice')}")
        check(state["active"]["page"] == PAGE, "committing moved the view")
        c.key("S", ["ctrl"])
        c.wait_until(lambda st: not st["documents"][0]["dirty"], timeout=120)
        problem = drawn_letters_problem(path, root, TYPED)
        check(problem is None, f"saved page {PAGE}: {problem}")
        problem = face_problem(path, TYPED, last_word)
        check(problem is None, f"saved page {PAGE}: {problem}")
        text_box_checks(c, path, root)
        r = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
        check(r.returncode == 0, f"qpdf --check: {r.stdout[-2000:]}{r.stderr[-2000:]}")
        print("edit text keys: typed, moved with every key, committed and saved, in a paragraph and in a text box")
        quit_cleanly(c, proc, timeout=60)
    finally:
        if proc.poll() is None:
            proc.kill()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    run_checks(main)
