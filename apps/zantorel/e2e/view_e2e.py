#!/usr/bin/python3
"""End-to-end checks of the document view over the control channel, run under a private
Xvfb (scripts/with-xvfb). One start of the program serves every check in turn:

    view_e2e.py PROGRAM

- ui.open opens a file; ui.state then reports the active tab's page view (page, zoom,
  the viewport and the pages drawn on screen)
- ui.set with the tab options moves to a page and zooms; Ctrl+[ and Ctrl+] typed with
  xdotool go back and forward
- PageDown, PageUp, the arrows, Home, End and Alt+arrows typed with xdotool each move one
  step; the Shortcuts and Extract pages dialogs are drawn and Escape closes them; a click on
  a link to a page moves the view without further input
- a click on a web link in the page asks first; "Open link" hands the address to
  xdg-open (a stub on PATH that records its arguments)
- Ctrl+O typed with xdotool asks the (scripted) Open dialog and opens its answer
- the mode bar's Convert, whose tools page is not built, says so; Save As asks its dialog
  to open in the document's folder, not the program's working folder
- ui-scale 125 (a factor of 1.25) through ui.set makes the interface a quarter larger in the screenshot
- under the fit modes the reported zoom is the one the page is drawn at, also for a fit chosen
  in the organise grid; narrowing the window with xdotool refits the page without further
  input; leaving full screen gives the layout the window's own size again
- a form the XFA layout wrote before (its stored summary: two pages, five fields, two
  warnings) shows the notice of the laid-out form with both warnings; the screenshot is kept
  as xfa-layout-notice.png in the working folder
"""
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # the checks' own folder stays clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from shell_e2e import Failure, Session, check, wait_for  # noqa: E402
from control_e2e import Failure as ChannelFailure  # noqa: E402
from control_e2e import FrameStats  # noqa: E402
from open_e2e import connect, hand_made_pdf, window_id  # noqa: E402

ADDRESS = "https://example.org/manual?part=2"
XFA_WARNINGS = ("the choice list Article has more than 1000 items; the rest are left out",
                "an image is larger than 32 MB; it is left out")


def three_pages(path):
    """Three pages; a web link covers the first, a link to the third the second."""
    hand_made_pdf(path, [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [6 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [7 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
        f"<< /Type /Annot /Subtype /Link /Rect [0 0 612 792] /Border [0 0 0] /A << /S /URI /URI ({ADDRESS}) >> >>",
        "<< /Type /Annot /Subtype /Link /Rect [0 0 612 792] /Border [0 0 0] /Dest [5 0 R /Fit] >>",
    ])


def one_page(path):
    hand_made_pdf(path, [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
    ])


def laid_out_form(path):
    """Two pages of a form the XFA layout wrote, with the summary it stores."""
    template = '<template xmlns="http://www.xfa.org/schema/xfa-template/3.3/"><subform name="form1"/></template>'
    warnings = " ".join(f"({w})" for w in XFA_WARNINGS)
    hand_made_pdf(path, [
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [] /XFA 4 0 R "
        f"/ZTXfaLayout << /Pages 2 /Fields 5 /Warnings [{warnings}] >> >> >>",
        "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
        f"<< /Length {len(template)} >>\nstream\n{template}\nendstream",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
    ])


def start(s):
    """The program with the control channel, the stub opener first on PATH and the
    scripted file dialog; a client on the channel."""
    stubs = s.path("bin")
    os.makedirs(stubs)
    with open(os.path.join(stubs, "xdg-open"), "w") as f:
        f.write(f"#!/bin/sh\nprintf '%s\\n' \"$@\" > {s.path('xdg-open.argv')}.part\n"
                f"mv {s.path('xdg-open.argv')}.part {s.path('xdg-open.argv')}\n")
    os.chmod(os.path.join(stubs, "xdg-open"), 0o755)
    with open(s.path("dialog.jsonl"), "w") as f:
        f.write(json.dumps({"paths": [s.path("second.pdf")]}) + "\n")
        f.write(json.dumps({"cancel": True}) + "\n")
    return connect(s, [], {
        "PATH": stubs + ":" + os.environ.get("PATH", "/usr/bin:/bin"),
        "ZANTOREL_FILE_DIALOG": "script:" + s.path("dialog.jsonl"),
        "ZANTOREL_FRAME_STATS": FRAMES.path,
    })


# The program's frame statistics (one line a swapped frame), set once the session's folder is known.
FRAMES = FrameStats("")


def quiet(what, after=None, span=0.5, timeout=30):
    """Returns once the window has swapped no frame for SPAN seconds and, with AFTER (a
    monotonic time in ns taken before an input was sent), has swapped one since: what the
    input asked for is drawn. The statistics are read from their file, which asks the window
    for no frame, so a read after this sees what came without further input."""
    since, end = time.monotonic_ns(), time.monotonic() + timeout
    while True:
        swaps = FRAMES.swaps()
        if (after is None or any(swap > after for swap in swaps)) and \
                time.monotonic_ns() - max([since] + swaps) >= span * 1e9:
            return
        check(time.monotonic() < end, f"the window kept drawing (or drew nothing) for {timeout} s after {what}")
        time.sleep(0.05)


def keys_drawn(wid, combo):
    """The keys typed with xdotool, once the window has drawn what they asked for."""
    sent = time.monotonic_ns()
    keys(wid, combo)
    quiet(combo, after=sent)


def keys(wid, combo):
    subprocess.run(["xdotool", "windowfocus", "--sync", wid], check=True)
    subprocess.run(["xdotool", "key", combo], check=True)


def check_open_and_view(c, path):
    opened = c.request("ui.open", {"path": path})
    check(opened in ({"accepted": path, "pending": True}, {"opened": path, "password_prompt": False}),
          f"ui.open: {opened}")
    st = c.wait_until(lambda st: st["active"] is not None and st["active"]["pages_on_screen"], timeout=30)
    active = st["active"]
    check(active["page"] == 1 and active["doc"] == st["documents"][0]["doc"], f"active: {active}")
    left, top, right, bottom = active["viewport"]
    check(left < right and top < bottom and all(v * 32 == round(v * 32) for v in active["viewport"]),
          f"viewport {active['viewport']}")
    check(active["pages_on_screen"][0]["page"] == 1, f"pages on screen: {active['pages_on_screen']}")
    check(isinstance(active["zoom_percent"], float), f"zoom: {active['zoom_percent']}")
    # The worker reads the file: the failure comes as the notice of a later frame.
    missing = path + ".missing"
    check(c.request("ui.open", {"path": missing}) == {"accepted": missing, "pending": True}, "a missing file")
    st = c.wait_until(lambda st: not st["pending_opens"] and st["notice"], timeout=30)
    check(st["notice"].startswith("Couldn't read doc.pdf.missing"), f"notice: {st['notice']}")


def check_tab_options_and_history(c, wid):
    check(c.request("ui.set", {"key": "page", "value": "3"}) == {"set": "page", "value": "3"}, "page 3")
    c.wait_until(lambda st: st["active"]["page"] == 3)
    c.request("ui.set", {"key": "zoom", "value": "150%"})
    c.wait_until(lambda st: st["active"]["zoom_percent"] == 150.0 and st["active"]["fit"] == "None")
    # Each step of the history is taken once the one before has been drawn and the view has
    # come to rest there: a key pressed while the view still moves may find no step to take.
    keys_drawn(wid, "ctrl+bracketleft")
    c.steady_page(lambda st: st["active"]["page"] == 1, timeout=30)
    keys_drawn(wid, "ctrl+bracketright")
    c.steady_page(lambda st: st["active"]["page"] == 3, timeout=30)
    c.request("ui.set", {"key": "zoom", "value": "50"})
    c.request("ui.set", {"key": "page", "value": "1"})
    c.wait_until(lambda st: st["active"]["page"] == 1 and st["active"]["zoom_percent"] == 50.0)


def check_keys_dialogs_and_link(c, wid):
    """Keys typed with xdotool act once each, dialogs are drawn and Escape closes them,
    and a link to a page moves the view with no input after the click."""
    check(c.request("ui.command", {"id": "view.fit_one_page"}) == {"ran": "view.fit_one_page"}, "fit page")
    c.wait_until(lambda st: st["active"]["fit"] == "Page" and st["active"]["page"] == 1)
    for key, page in (("Next", 2), ("Next", 3), ("Prior", 2), ("Left", 1), ("Right", 2), ("End", 3), ("Home", 1),
                      ("Down", 2), ("Up", 1), ("alt+Right", 2), ("alt+Left", 1)):
        keys_drawn(wid, key)
        try:
            c.wait_until(lambda st: st["active"]["page"] == page
                         and [p["page"] for p in st["active"]["pages_on_screen"]] == [page], timeout=30)
        except ChannelFailure:
            active = c.state()["active"]
            drawn = [p["page"] for p in active["pages_on_screen"]]
            raise Failure(f"{key} gave page {active['page']} ({drawn}), not {page}") from None
    for command, dialog, title in (("help.shortcuts", "Shortcuts", "Keyboard shortcuts"),
                                   ("page.extract", "Extract", "Extract pages")):
        check(c.request("ui.command", {"id": command}) == {"ran": command}, command)
        c.wait_until(lambda st: st["dialog"] == dialog)
        wait_for(lambda: any(w.get("label") == title for w in c.request("ui.inspect", {"limit": 500})["widgets"]),
                 f"the {dialog} dialog drawn")
        keys(wid, "Escape")
        c.wait_until(lambda st: st["dialog"] is None)
    keys(wid, "Next")
    page = c.steady_page(lambda st: st["active"]["page"] == 2)["active"]["pages_on_screen"][0]
    left, top, right, bottom = page["rect"]
    sent = time.monotonic_ns()
    c.click(x=(left + right) / 2, y=(top + bottom) / 2)
    quiet("the click on the link", after=sent)
    # The state is read at the start of a frame: it shows what the frames after the click drew.
    active = c.state()["active"]
    drawn = [p["page"] for p in active["pages_on_screen"]]
    check(active["page"] == 3 and drawn == [3], f"the link left the view on page {active['page']} ({drawn})")
    keys(wid, "Home")
    check(c.request("ui.command", {"id": "view.fit_width_scrolling"}) == {"ran": "view.fit_width_scrolling"},
          "fit width")
    c.wait_until(lambda st: st["active"]["fit"] == "Width" and st["active"]["page"] == 1)


def check_web_link(c, s):
    # The page is drawn and stands still before the click.
    page = c.steady_page(lambda st: st["active"]["fit"] == "Width" and st["active"]["page"] == 1)["active"][
        "pages_on_screen"][0]
    left, top, right, bottom = page["rect"]
    c.click(x=(left + right) / 2, y=(top + bottom) / 2)
    wait_for(lambda: any(w.get("label") == "Open link" for w in c.request("ui.inspect", {"limit": 500})["widgets"]),
             "the link card")
    check(not os.path.exists(s.path("xdg-open.argv")), "nothing opens before the answer")
    c.click(label="Open link")
    wait_for(lambda: os.path.exists(s.path("xdg-open.argv")), "the address handed to xdg-open")
    with open(s.path("xdg-open.argv")) as f:
        argv = f.read().splitlines()
    check(argv == [ADDRESS], f"xdg-open got {argv}")


def check_open_dialog(c, s, wid):
    keys(wid, "ctrl+o")
    st = c.wait_until(lambda st: len(st["documents"]) == 2, timeout=30)
    check(st["documents"][1]["path"] == s.path("second.pdf"), f"documents: {st['documents']}")
    with open(s.path("dialog.jsonl.log")) as f:
        asked = [json.loads(line) for line in f]
    check(len(asked) == 1 and asked[0]["kind"] in ("OpenFile", "OpenFiles"), f"the dialog was asked: {asked}")


def check_tools_page_and_save_as(c, s):
    c.click(label="Convert")
    st = c.wait_until(lambda st: st["mode"] == "Convert")
    check(st["left_panel"] == 'Tool("export")', f"Convert shows the export page: {st['left_panel']}")
    check(st["notice"] is None, f"the export page lists its tools without a notice: {st['notice']}")
    c.click(label="All tools")
    c.wait_until(lambda st: st["mode"] == "AllTools")
    check(os.getcwd() != s.root, "the program must run outside the documents' folder")
    check(c.request("ui.command", {"id": "file.save_as"}) == {"ran": "file.save_as"}, "save as")
    wait_for(lambda: len(open(s.path("dialog.jsonl.log")).readlines()) == 2, "the Save As dialog asked")
    with open(s.path("dialog.jsonl.log")) as f:
        asked = json.loads(f.readlines()[1])
    check(asked["kind"] == "SaveFile" and asked["start_folder"] == s.root, f"Save As asked {asked}")


def check_xfa_layout_notice(c, s):
    """The laid-out form's notice names its pages, fields and both warnings."""
    path = s.path("xfa-form.pdf")
    laid_out_form(path)
    before = len(c.state()["documents"])
    c.request("ui.open", {"path": path})
    c.wait_until(lambda st: len(st["documents"]) == before + 1 and st["active"] is not None
                 and st["active"]["pages_on_screen"], timeout=30)
    expected = "Dynamic XFA form laid out from its template: 2 pages, 5 fields."

    def notice():
        for w in c.request("ui.inspect", {"limit": 500})["widgets"]:
            for text in (w.get("label"), w.get("description"), w.get("value")):
                if text and expected in text:
                    return text
        return None
    found = None
    end = time.monotonic() + 20
    while found is None and time.monotonic() < end:
        found = notice()
        time.sleep(0.1)
    check(found is not None, "no widget shows the laid-out form's notice")
    check(all(w in found for w in XFA_WARNINGS), f"the notice lacks a warning: {found}")
    shot = c.request("ui.screenshot")
    with open("xfa-layout-notice.png", "wb") as f:
        f.write(base64.b64decode(shot["png_base64"]))


def check_ui_scale(c, s):
    """The interface grows by its points: a point takes 1.25 pixels, the window holds
    fewer points, the screenshot keeps the window's pixels."""
    before = c.state()["window"]
    sent = time.monotonic_ns()
    c.request("ui.set", {"key": "ui-scale", "value": "125"})
    # No input after the change: the frames it asked for lay the window out at the new scale.
    # Asking sooner would itself bring a frame: the frames are waited for in their statistics.
    quiet("the ui scale changed", after=sent)
    st = c.state()
    after = st["window"]
    check(st["active"]["viewport"][2] <= after["width"], f"viewport {st['active']['viewport']} in {after}")
    ratio = after["pixels_per_point"] / before["pixels_per_point"]
    check(abs(ratio - 1.25) < 0.01, f"pixels per point {before} -> {after}")
    check(abs(before["width"] / after["width"] - 1.25) < 0.01, f"window in points {before} -> {after}")
    time.sleep(0.5)
    shot, (w, h, _) = c.screenshot()
    check((w, h) == (round(before["width"] * before["pixels_per_point"]),
                     round(before["height"] * before["pixels_per_point"])), f"screenshot {w}x{h} for {before}")
    check(shot["pixels_per_point"] == after["pixels_per_point"], f"screenshot scale {shot['pixels_per_point']}")


# A point of a PDF page takes 4/3 of a screen point at 100 %.
SCREEN_POINTS_PER_PDF_POINT = 4 / 3


def drawn_zoom_percent(active):
    """The zoom the first page on screen is drawn at, from its width (612 points)."""
    left, _, right, _ = active["pages_on_screen"][0]["rect"]
    return (right - left) / (612 * SCREEN_POINTS_PER_PDF_POINT) * 100


def fits_drawn_page(active):
    return active["pages_on_screen"] and abs(active["zoom_percent"] - drawn_zoom_percent(active)) <= 1


def check_fit_width(c, wid):
    # A fit chosen in the organise grid is reported before the page view draws it.
    c.request("ui.set", {"key": "organize", "value": "on"})
    sent = time.monotonic_ns()
    c.request("ui.command", {"id": "view.fit_one_page"})
    quiet("the fit in the grid", after=sent)
    in_grid = c.state()["active"]["zoom_percent"]
    c.request("ui.set", {"key": "organize", "value": "off"})
    st = c.wait_until(lambda st: not st["active"]["organize"] and st["active"]["pages_on_screen"])
    quiet("the grid closed")
    active = c.state()["active"]
    check(fits_drawn_page(active) and active["zoom_percent"] == in_grid,
          f"fit page: {in_grid} in the grid, {active['zoom_percent']} drawn at {drawn_zoom_percent(active)}")
    check(c.request("ui.command", {"id": "view.fit_width_scrolling"}) == {"ran": "view.fit_width_scrolling"},
          "fit width")
    st = c.wait_until(lambda st: st["active"]["fit"] == "Width" and st["active"]["pages_on_screen"])
    quiet("the fit to width")
    active = c.state()["active"]
    check(fits_drawn_page(active), f"zoom {active['zoom_percent']} for a page drawn at {drawn_zoom_percent(active)}")
    wide = active["viewport"]
    # Narrowed from outside, with no input after it: the page follows the new width.
    width = int(st["window"]["width"] * st["window"]["pixels_per_point"])
    height = int(st["window"]["height"] * st["window"]["pixels_per_point"])
    sent = time.monotonic_ns()
    subprocess.run(["xdotool", "windowsize", "--sync", wid, str(width * 2 // 3), str(height)], check=True)
    quiet("the window narrowed", after=sent)
    # Each request runs a frame of its own: the first one shows what the frames of the resize left.
    st = c.state()
    narrow = st["active"]["viewport"]
    check(narrow[2] < wide[2] - 50 and fits_drawn_page(st["active"]) and
          drawn_zoom_percent(st["active"]) < active["zoom_percent"] - 5,
          f"after narrowing {wide} -> {narrow}: zoom {st['active']['zoom_percent']}, "
          f"drawn at {drawn_zoom_percent(st['active'])}")
    # Full screen and back: the layout takes the window's size again, not the screen's.
    c.request("ui.command", {"id": "view.full_screen"})
    c.wait_until(lambda st: st["active"]["viewport"][2] > narrow[2] + 50, timeout=10)
    sent = time.monotonic_ns()
    c.request("ui.command", {"id": "view.full_screen"})
    quiet("full screen left", after=sent)
    st = c.state()
    left, _, right, _ = st["active"]["pages_on_screen"][0]["rect"]
    check(abs(st["active"]["viewport"][2] - narrow[2]) < 2 and fits_drawn_page(st["active"]) and
          right <= st["window"]["width"],
          f"after full screen: viewport {st['active']['viewport']} (was {narrow}), page {left}..{right}, "
          f"window {st['window']}")
    subprocess.run(["xdotool", "windowsize", "--sync", wid, str(width), str(height)], check=True)


def main():
    program = sys.argv[1]
    for tool in ("qpdf", "xdotool"):
        if not shutil.which(tool):
            print(f"FAILED: {tool} is missing (scripts/install-deps)")
            return 1
    root = tempfile.mkdtemp(prefix="zt_view_")
    s = Session(program, root)
    try:
        FRAMES.path = s.path("frames.jsonl")
        three_pages(s.path("doc.pdf"))
        one_page(s.path("second.pdf"))
        proc, c = start(s)
        wid = window_id()
        for name, step in (("open and view", lambda: check_open_and_view(c, s.path("doc.pdf"))),
                           ("tab options and history", lambda: check_tab_options_and_history(c, wid)),
                           ("keys, dialogs and a page link", lambda: check_keys_dialogs_and_link(c, wid)),
                           ("web link", lambda: check_web_link(c, s)),
                           ("open dialog", lambda: check_open_dialog(c, s, wid)),
                           ("tools page and save as", lambda: check_tools_page_and_save_as(c, s)),
                           ("fit width", lambda: check_fit_width(c, wid)),
                           ("XFA layout notice", lambda: check_xfa_layout_notice(c, s)),
                           ("ui scale", lambda: check_ui_scale(c, s))):
            try:
                step()
            except (Failure, ChannelFailure) as e:
                raise Failure(f"{name}: {e}")
            print(f"{name}: passed")
        check(c.request("ui.quit") == {"needs_confirmation": False, "quitting": True}, "quit")
        code = proc.wait(timeout=180)
        check(code == 0, f"exit code {code}")
    except (Failure, ChannelFailure) as e:
        print(f"FAILED: {e}")
        s.print_error_logs()
        sys.exit(1)
    finally:
        s.kill_all()
        shutil.rmtree(root, ignore_errors=True)
    print("view: passed")


if __name__ == "__main__":
    main()
