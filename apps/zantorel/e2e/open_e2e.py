#!/usr/bin/python3
"""End-to-end checks of opening documents, run under a private Xvfb (scripts/with-xvfb).

    open_e2e.py CASE PROGRAM

password  an encrypted PDF from the command line asks for its password: the card
          stands in the middle of the window and no document shows behind it; a wrong
          password typed with xdotool asks again, the right one opens the document
typing    text typed with xdotool right after Ctrl+K reaches the palette's query whole,
          and so does text typed over the control channel
handoff   a second launch from another folder hands its file over and exits 0 at once;
          the first window shows that document
unreadable  a text file, a damaged PDF, a FIFO and a folder are refused with their
          notices (read over the control channel), and a later hand-over still opens
ending    SIGTERM with a change not saved: the program ends without asking (the save card
          it showed does not hold it), the change is in a recovery snapshot, and the next
          start offers that snapshot in the recovery dialog
links     a click on a link to another PDF beside the document opens it at the page
          the link names (its red third page fills the view); a link to a named
          destination opens that file at its own first page with the notice about it
"""
import base64
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # the checks' own folder stays clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from shell_e2e import Failure, Session, check, wait_for, wait_windows, windows, stop  # noqa: E402
from control_e2e import Client, poll, quit_cleanly, standing_field  # noqa: E402

SOURCE = "/usr/share/doc/texlive-doc/latex/adigraph/adigraph_working_test.pdf"


def window_id():
    out = subprocess.run(["xdotool", "search", "--name", "PDF Ostrel"], capture_output=True, text=True).stdout.split()
    check(out, "no window found by xdotool")
    return out[0]


def window_name(wid):
    return subprocess.run(["xdotool", "getwindowname", wid], capture_output=True, text=True).stdout.strip()


def connect(s, args, extra_env=None):
    """Starts the program with the control channel and a client on it."""
    control = s.path("control.json")
    proc = s.launch(["--control", control] + args, extra_env)

    def details_written():
        # The file can be seen before its writer has finished it.
        try:
            with open(control) as f:
                return json.load(f)
        except (OSError, ValueError):
            return None

    details = wait_for(details_written, "the control file")
    c = Client(details["port"], details["token"])
    c.wait_until(lambda st: st["window"]["width"] > 0)
    return proc, c


def text_fields(c):
    """The values of the text fields on screen, as the channel describes them."""
    widgets = c.request("ui.inspect", {"limit": 500})["widgets"]
    return [w.get("value", "") for w in widgets if w["role"] == "TextInput" and not standing_field(w)]


def case_password(s):
    """The prompt stands in front until answered; passwords are typed with xdotool."""
    enc = s.path("enc.pdf")
    subprocess.run(["qpdf", "--encrypt", "opensesame", "owner", "256", "--", SOURCE, enc], check=True)
    proc, c = connect(s, [enc])
    wid = window_id()

    def prompt_lines():
        return [w.get("label", "") for w in c.request("ui.inspect", {"limit": 500})["widgets"]]

    # The card comes once the open job has read the file.
    c.wait_until(lambda st: "Password required" in prompt_lines(), timeout=60)
    check("\u2014" not in window_name(wid), f"a document shows before its password: {window_name(wid)}")

    def card_pixel():
        _, (w, h, rows) = c.screenshot()
        # The card is white in the middle of the dimmed window, above and right of its field.
        x, y = w // 2 + 150, h // 2 - 50
        return list(rows[y][x * 4:x * 4 + 3])

    poll(card_pixel, lambda colour: colour == [255, 255, 255], "the prompt card in the middle of the window")

    subprocess.run(["xdotool", "windowfocus", "--sync", wid], check=True)
    # "n" and "m" once ended the editing (read as Escape and Enter); every letter counts.
    wrong = "moonmanner"
    subprocess.run(["xdotool", "type", "--delay", "40", wrong], check=True)
    c.wait_until(lambda st: text_fields(c) == ["\u2022" * len(wrong)], timeout=30)
    subprocess.run(["xdotool", "key", "Return"], check=True)
    # Asked again: the field empty and the verdict shown, which can come a frame after the field clears.
    c.wait_until(lambda st: text_fields(c) == [""] and "Incorrect password. Try again." in prompt_lines(), timeout=60)
    shown = prompt_lines()
    for line in ("Password required", "Incorrect password. Try again."):
        check(line in shown, f"the prompt's line {line!r} is not among its widgets: {shown}")
    check("\u2014" not in window_name(wid), "a wrong password opened the document")
    subprocess.run(["xdotool", "type", "--delay", "40", "opensesame"], check=True)
    subprocess.run(["xdotool", "key", "Return"], check=True)
    wait_for(lambda: window_name(wid).startswith("enc.pdf \u2014 "), "the document behind its password")
    check(c.state()["notice"] is None or "password" not in c.state()["notice"].lower(), "a password notice")
    c.request("ui.quit")
    code = proc.wait(timeout=180)
    check(code == 0, f"exit code {code}")


def case_typing(s):
    proc, c = connect(s, [])
    wid = window_id()
    subprocess.run(["xdotool", "windowfocus", "--sync", wid], check=True)
    time.sleep(1)
    subprocess.run(["xdotool", "key", "ctrl+k"], check=True)
    subprocess.run(["xdotool", "type", "--delay", "20", "abcdefghmn"], check=True)
    c.wait_until(lambda st: st["palette_open"] and text_fields(c) == ["abcdefghmn"], timeout=30)
    c.key("Escape")
    c.wait_until(lambda st: not st["palette_open"], timeout=30)
    # Over the channel: the palette opens and the text comes in the very next frames.
    c.key("K", ["ctrl"])
    c.type("xy")
    c.wait_until(lambda st: text_fields(c) == ["abcdefghmnxy"], timeout=30)
    c.request("ui.quit")
    code = proc.wait(timeout=180)
    check(code == 0, f"exit code {code}")


def case_handoff(s):
    os.makedirs(s.path("one"))
    os.makedirs(s.path("two"))
    a = s.path("one", "a.pdf")
    b = s.path("two", "b.pdf")
    shutil.copy(SOURCE, a)
    subprocess.run(["qpdf", "--empty", "--pages", SOURCE, "1", "--", b], check=True)
    first = s.launch([a])
    wait_windows(1)
    wid = window_id()
    wait_for(lambda: window_name(wid).startswith("a.pdf \u2014 "), "the first document")
    started = time.monotonic()
    proc = subprocess.run([s.program, "b.pdf"], cwd=s.path("two"), env=s.env, capture_output=True, timeout=60)
    check(proc.returncode == 0, f"the second launch ended with {proc.returncode}")
    check(time.monotonic() - started < 30, "the second launch did not exit at once")
    wait_for(lambda: window_name(wid).startswith("b.pdf \u2014 "), "the handed-over document")
    check(len(windows()) == 1, "a second window for a handed-over file")
    # Quitting while a long manual is still being opened in the background ends cleanly.
    manual = "/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf"
    if os.path.exists(manual):
        subprocess.run([s.program, manual], env=s.env, capture_output=True, timeout=60)
        wait_for(lambda: f"open {manual}" in s.log(), "the manual handed over")
    stop(first)


def case_unreadable(s):
    notes = s.path("notes.md")
    with open(notes, "w") as f:
        f.write("# Notes\n")
    damaged = s.path("damaged.pdf")
    with open(damaged, "wb") as f:
        f.write(b"%PDF-1.4\n" + os.urandom(4096))
    fifo = s.path("pipe.pdf")
    os.mkfifo(fifo)
    folder = s.path("folder.pdf")
    os.makedirs(folder)
    good = s.path("good.pdf")
    shutil.copy(SOURCE, good)

    proc, c = connect(s, [])

    def hand_over(path):
        code = subprocess.run([s.program, path], env=s.env, capture_output=True, timeout=60).returncode
        check(code == 0, f"the hand-over of {path} ended with {code}")

    expected = [
        (notes, "Couldn't open notes.md: the file is not a readable PDF: "),
        (damaged, "Couldn't open damaged.pdf: the file is not a readable PDF: "),
        (fifo, "Couldn't read pipe.pdf: not a regular file"),
        (folder, "Couldn't read folder.pdf: not a regular file"),
    ]
    for path, notice in expected:
        hand_over(path)
        c.wait_until(lambda st: (st.get("notice") or "").startswith(notice), timeout=30)
    hand_over(good)
    wid = window_id()
    wait_for(lambda: window_name(wid).startswith("good.pdf \u2014 "), "the document handed over last")
    c.request("ui.quit")
    code = proc.wait(timeout=180)
    check(code == 0, f"exit code {code}")


def case_ending(s):
    """SIGTERM keeps the recovery snapshot and ends; the next start offers it."""
    path = s.path("rotated.pdf")
    shutil.copyfile(SOURCE, path)
    recovery = os.path.join(s.root, "data", "zantorel", "Recovery")
    data = {"XDG_DATA_HOME": s.path("data")}
    proc, c = connect(s, [path], {"ZANTOREL_AUTOSAVE_SECONDS": "3600", **data})
    c.wait_until(lambda st: st["active"] and st["active"]["pages_on_screen"], timeout=60)
    check(c.request("ui.command", {"id": "page.rotate"}) == {"ran": "page.rotate"}, "page.rotate")
    c.wait_until(lambda st: st["documents"] and st["documents"][0]["dirty"], timeout=30)
    # A quit asks about the change; the system's end does not wait for that card.
    check(c.request("ui.quit") == {"needs_confirmation": True, "quitting": False}, "ui.quit did not ask")
    c.wait_until(lambda st: "Save" in [w.get("label") for w in c.request("ui.inspect")["widgets"]], timeout=30)
    proc.send_signal(signal.SIGTERM)
    try:
        code = proc.wait(timeout=180)
    except subprocess.TimeoutExpired:
        raise Failure("the program did not end on SIGTERM")
    check(code == 0, f"exit code {code}")
    names = sorted(n for n in os.listdir(recovery) if not n.endswith(".tmp")) if os.path.isdir(recovery) else []
    check(len(names) == 2 and names[0].endswith(".json") and names[1].endswith(".pdf"), f"snapshot files: {names}")
    snapshot = os.path.join(recovery, names[1])
    check(subprocess.run(["qpdf", "--check", snapshot], capture_output=True).returncode == 0, "qpdf --check on the snapshot")
    info = subprocess.run(["pdfinfo", "-f", "1", "-l", "1", snapshot], capture_output=True, text=True).stdout
    check(re.search(r"Page +1 rot: +90\b", info), f"the snapshot has not the rotation: {info}")

    os.remove(s.path("control.json"))  # the first run's channel
    proc, c = connect(s, [], data)
    state = c.wait_until(lambda st: st["dialog"] is not None, timeout=30)
    check(state["dialog"].lower().startswith("recovery"), f"the next start shows {state['dialog']}")
    # The snapshot's row: its name and its age, each on one line.
    def row_widgets():
        return [w for w in c.request("ui.inspect")["widgets"] if w.get("label") in ("rotated.pdf", "just now")]
    c.wait_until(lambda st: {w["label"] for w in row_widgets()} == {"rotated.pdf", "just now"}, timeout=30)
    # The dialog's row is the one beside the age (the home page lists the file too).
    widgets = row_widgets()
    age = next(w for w in widgets if w["label"] == "just now")
    widgets = [age] + [w for w in widgets if w["label"] == "rotated.pdf" and "rect" in w and "rect" in age
                       and abs(w["rect"][1] - age["rect"][1]) < 4]
    if os.environ.get("ZT_RECOVERY_SHOT"):  # where to keep the screenshot to look at
        shot, _ = c.screenshot()
        with open(os.environ["ZT_RECOVERY_SHOT"], "wb") as f:
            f.write(base64.b64decode(shot["png_base64"]))
    rows = {w["label"]: w["rect"] for w in widgets}
    check(set(rows) == {"rotated.pdf", "just now"}, f"the snapshot's row: {widgets}")
    name, age = rows["rotated.pdf"], rows["just now"]
    check(age[3] - age[1] <= 1.5 * (name[3] - name[1]), f"the age wraps: {age} beside the name's {name}")
    check(age[0] >= name[2], f"the age is not right of the name: {age}, {name}")
    quit_cleanly(c, proc)


def hand_made_pdf(path, bodies):
    """A classic PDF from object bodies numbered 1.. (object 1 is the catalog)."""
    out = b"%PDF-1.7\n"
    offsets = []
    for i, body in enumerate(bodies):
        offsets.append(len(out))
        out += f"{i + 1} 0 obj\n".encode() + body.encode() + b"\nendobj\n"
    xref = len(out)
    out += f"xref\n0 {len(bodies) + 1}\n0000000000 65535 f \n".encode()
    out += b"".join(f"{o:010d} 00000 n \n".encode() for o in offsets)
    out += f"trailer\n<< /Size {len(bodies) + 1} /Root 1 0 R >>\nstartxref\n{xref}\n%%EOF\n".encode()
    with open(path, "wb") as f:
        f.write(out)
    subprocess.run(["qpdf", "--check", path], check=True, capture_output=True)


def linking_pdf(path, destination):
    """One page covered by a link to b.pdf with the given destination."""
    hand_made_pdf(path, [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>",
        f"<< /Type /Annot /Subtype /Link /Rect [0 0 612 792] /A << /S /GoToR /F (b.pdf) /D {destination} >> >>",
    ])


def case_links(s):
    linking_pdf(s.path("a.pdf"), "[2 /Fit]")
    linking_pdf(s.path("c.pdf"), "(intro)")
    red = "1 0 0 rg 0 0 612 792 re f"
    hand_made_pdf(s.path("b.pdf"), [
        "<< /Type /Catalog /Pages 2 0 R /Names << /Dests << /Names [(intro) [5 0 R /Fit]] >> >> >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R >>",
        f"<< /Length {len(red)} >>\nstream\n{red}\nendstream",
    ])
    proc, c = connect(s, [s.path("a.pdf")])
    wid = window_id()
    wait_for(lambda: window_name(wid).startswith("a.pdf \u2014 "), "the linking document")

    def centre_colour():
        _, (w, h, rows) = c.screenshot()
        return tuple(rows[h // 2][(w // 2) * 4:(w // 2) * 4 + 3]), (w, h)

    def click_centre():
        # The page is laid out and has stopped moving before the click.
        st = c.steady_page()
        ppp = st["window"]["pixels_per_point"]
        _, (w, h) = centre_colour()
        c.click(x=w / 2 / ppp, y=h / 2 / ppp)

    click_centre()
    wait_for(lambda: window_name(wid).startswith("b.pdf \u2014 "), "the linked document")
    c.wait_until(lambda st: len(st["documents"]) == 2, timeout=30)
    wait_for(lambda: centre_colour()[0] == (255, 0, 0), "the linked page's red page in the view")
    notice = c.state()["notice"] or ""
    check(not notice.startswith("The linked PDF opened"), f"a notice after a page destination: {notice}")

    code = subprocess.run([s.program, s.path("c.pdf")], env=s.env, capture_output=True, timeout=60).returncode
    check(code == 0, f"the hand-over of c.pdf ended with {code}")
    wait_for(lambda: window_name(wid).startswith("c.pdf \u2014 "), "the second linking document")
    click_centre()
    c.wait_until(lambda st: st["notice"] == "The linked PDF opened, but its named destination was not applied.",
                 timeout=60)
    c.wait_until(lambda st: len(st["documents"]) == 4, timeout=30)  # the linked file opens in a tab of its own
    c.steady_page()
    check(centre_colour()[0] != (255, 0, 0), "a named destination moved the view to the third page")
    c.request("ui.quit")
    code = proc.wait(timeout=180)
    check(code == 0, f"exit code {code}")


def main():
    case, program = sys.argv[1], sys.argv[2]
    for tool in ("qpdf", "pdfinfo", "xdotool"):
        if not shutil.which(tool):
            print(f"FAILED: {tool} is missing (scripts/install-deps)")
            return 1
    root = tempfile.mkdtemp(prefix="zt_open_")
    s = Session(program, root)
    try:
        {"password": case_password, "typing": case_typing, "handoff": case_handoff,
         "unreadable": case_unreadable, "links": case_links, "ending": case_ending}[case](s)
    except Failure as e:
        print(f"FAILED: {case}: {e}")
        s.print_error_logs()
        sys.exit(1)
    finally:
        s.kill_all()
        shutil.rmtree(root, ignore_errors=True)
    print(f"{case}: passed")


if __name__ == "__main__":
    main()
