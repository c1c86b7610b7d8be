#!/usr/bin/python3
"""End-to-end check of the control channel, run under a private Xvfb (scripts/with-xvfb).

    control_e2e.py PROGRAM [SCREENSHOT_OUT]

Starts the program with --control in a fresh temporary folder with private XDG folders,
reads the control file, and drives the window over the channel as an automation client
would: state, widgets, input, a screenshot (its PNG decoded here with zlib) and quit.
"""
import atexit
import contextlib
import json
import os
import shutil
import socket
import stat
import struct
import subprocess
import sys
import tempfile
import time
import zlib


# The page-number field's description: the window's text fields that stand while a document
# is open (this field, and the Bookmarks panel's search field) are left out by the checks that
# look for the field an action opened.
PAGE_FIELD = "Current page \u2014 type a page number or label (such as iv) and press Enter"


def standing_field(w):
    """Whether the widget is the page-number field or the Bookmarks panel's search field."""
    return w.get("role") == "TextInput" and (w.get("description") == PAGE_FIELD or w.get("label") == "Search")


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def run_checks(main):
    """Runs a script's checks: a failed check prints FAILED and ends the script with 1."""
    try:
        main()
    except Failure as failure:
        print(f"FAILED: {failure}")
        sys.exit(1)


def ordered_pairs(pairs):
    keys = [k for k, _ in pairs]
    check(keys == sorted(keys, key=lambda k: k.encode()), f"keys out of byte order: {keys}")
    return dict(pairs)


# The channel's error when the window did not take a request within its time.
NO_ANSWER = -32002


def interface_stack(pid):
    """Where the program's interface thread is, read with gdb while it does not answer; all threads' stacks go to
    a file beside it. Empty when the program is not known or gdb cannot attach."""
    if pid is None:
        return ""
    try:
        out = subprocess.run(["gdb", "-p", str(pid), "-batch", "-nx", "-ex", "thread apply all bt 40"],
                             capture_output=True, text=True, timeout=120).stdout
    except (OSError, subprocess.TimeoutExpired) as e:
        return f"; gdb could not read its stacks: {e}"
    path = os.path.join(tempfile.gettempdir(), f"zantorel-{pid}-stacks.txt")
    with open(path, "w") as f:
        f.write(out)
    first = out.split("\nThread ")
    main = next((t for t in first if t.startswith("1 ") or " 1 (Thread" in t[:40]), None)
    if main is None:
        main = first[-1] if first else out
    lines = [line for line in main.splitlines() if line.startswith("#")][:25]
    return "; the interface thread (all threads in " + path + "):\n  " + "\n  ".join(lines)


class Client:
    """One connection to the channel: JSON-RPC 2.0, one request per line."""

    def __init__(self, port, token=None, pid=None):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=60)
        self.buffer = b""
        self.next_id = 1
        self.pid = pid  # the program's, for its threads' stacks when it stops answering
        if token is not None:
            check(self.request("auth", {"token": token}) == {"ok": True}, "auth refused")

    def send_line(self, raw):
        self.sock.sendall(raw)

    def line(self):
        while b"\n" not in self.buffer:
            try:
                chunk = self.sock.recv(65536)
            except TimeoutError:
                raise Failure(f"no reply within {self.sock.gettimeout():.0f} s: the program's interface thread "
                              f"drew no frame for that long{interface_stack(self.pid)}") from None
            if not chunk:
                return None
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line

    def reply(self):
        line = self.line()
        check(line is not None, "connection closed")
        return json.loads(line, object_pairs_hook=ordered_pairs)

    def call(self, method, params=None):
        request = {"jsonrpc": "2.0", "id": self.next_id, "method": method}
        if params is not None:
            request["params"] = params
        self.next_id += 1
        self.send_line(json.dumps(request).encode() + b"\n")
        reply = self.reply()
        check(reply.get("id") == request["id"], f"reply to another request: {reply}")
        return reply

    def request(self, method, params=None):
        reply = self.call(method, params)
        if "result" not in reply and reply.get("error", {}).get("code") == NO_ANSWER:
            raise Failure(f"{method} failed: {reply}{interface_stack(self.pid)}")
        check("result" in reply, f"{method} failed: {reply}")
        return reply["result"]

    def state(self):
        return self.request("ui.state")

    def tabs(self):
        """What the state leaves out of each open tab (image_bytes, redaction,
        selected_fields), by the tab's document id."""
        return {t["doc"]: t for t in self.request("ui.tabs")}

    def image_bytes(self, state):
        """The bytes each tab of the state's documents holds in page images, by name."""
        held = self.tabs()
        return {d["name"]: held.get(d["doc"], {}).get("image_bytes", 0) for d in state["documents"]}

    def click(self, **params):
        return self.request("ui.click", params)

    def type(self, text):
        return self.request("ui.type", {"text": text})

    def key(self, key, modifiers=None):
        return self.request("ui.key", {"key": key, "modifiers": modifiers or []})

    def drag(self, start, end, steps=8):
        return self.request("ui.drag", {"from": start, "to": end, "steps": steps})

    def screenshot(self, region=None):
        shot = self.request("ui.screenshot", {"region": region} if region else None)
        import base64
        return shot, decode_png(base64.b64decode(shot["png_base64"], validate=True))

    def frames_of(self, run, frames=12, region=None):
        """The pictures (width, height, rows) of FRAMES frames in a row, the first one drawn in
        the frame that carried out RUN (a call, {"method": ..., "params": ...}): every frame a
        change showed, its first one too, which a wait for a widget to stand still never sees."""
        params = {"frames": frames, "run": run}
        if region:
            params["region"] = region
        import base64
        shots = self.request("ui.screenshot", params)["frames"]
        return [decode_png(base64.b64decode(shot["png_base64"], validate=True)) for shot in shots]

    def wait_until(self, test, timeout=30, watch=None):
        """The first state for which TEST holds, asked for until TIMEOUT seconds have gone by. Each
        "ui.state" asks the window for a frame, so the interface moves on while the check waits;
        the deadline is meant to be generous on a loaded machine. WATCH, when given, is called
        with every state seen, the last one too: a check of what a run showed while it went
        reads those, not the first state it happened to see, since a faster build skips
        intermediate states a slower one shows. A failure names the condition and the last
        state seen."""
        end = time.monotonic() + timeout
        while True:
            state = self.state()
            if watch:
                watch(state)
            if test(state):
                return state
            if time.monotonic() >= end:
                raise Failure(f"the state did not come within {timeout} s: waited for {condition_text(test)}; "
                              f"the last state seen: {short_json(state)}")
            time.sleep(0.05)

    def placed(self, find, timeout=60):
        """The widget FIND returns (from a frame's widgets, or None) once two looks in a row have
        found it in the same place: a window opened by the last input is measured and placed in
        the frame after its first, so a click at where the first frame drew a button can miss it."""
        looks = []

        def settled(_):
            found = find()
            looks.append(found.get("rect") if found else None)
            return len(looks) >= 2 and looks[-1] is not None and looks[-1] == looks[-2]

        self.wait_until(settled, timeout)
        return find()

    def steady_page(self, test=None, timeout=60):
        """The first state whose active tab shows its pages where the state before it did (the
        same rects of the pages on screen and the same viewport) and for which TEST, when given,
        holds: a fit, a mode or a panel that opens changes the layout over the frames after the
        command's reply, so a page's place read once can be the one before the change."""
        looks = []

        def settled(state):
            active = state.get("active") or {}
            look = (json.dumps(active.get("pages_on_screen"), sort_keys=True),
                    json.dumps(active.get("viewport"), sort_keys=True))
            looks.append(look)
            return (len(looks) >= 2 and looks[-1] == looks[-2] and bool(active.get("pages_on_screen"))
                    and (test is None or test(state)))

        return self.wait_until(settled, timeout)

    def press(self, label, timeout=30):
        """Clicks the widget labelled LABEL once a frame has drawn it enabled: the state reports
        what the frame's logic changed, the widgets that shows come with the next frame."""
        def shown(_):
            widgets = self.request("ui.inspect", {"limit": 2000, "query": label})["widgets"]
            return any(w.get("label") == label and w["clickable"] and w["enabled"] for w in widgets)

        self.wait_until(shown, timeout)
        return self.click(label=label)

    def drawn(self):
        """Returns once the window has drawn a frame that took the input sent before the call (a
        real pointer's events, say). A state reply is made inside a frame, whose input may have
        been taken before the call; the second reply comes from a frame begun after the first
        was sent, so that frame took whatever had come in by then."""
        self.state()
        self.state()

    def close(self):
        self.sock.close()


class FrameStats:
    """The frames a program run without the control channel reports in the statistics file
    ZANTOREL_FRAME_STATS names (one JSON line a frame)."""

    def __init__(self, path):
        self.path = path

    def swaps(self):
        if not os.path.exists(self.path):
            return []
        with open(self.path) as f:
            return [json.loads(line)["swap_monotonic_ns"] for line in f if line.endswith("\n")]

    def drawn(self, frames=3, timeout=60):
        """Returns once FRAMES frames have been swapped after the call: input sent before it makes
        the window draw, and the later of those frames took it."""
        since, end = time.monotonic_ns(), time.monotonic() + timeout
        while sum(1 for swap in self.swaps() if swap > since) < frames:
            check(time.monotonic() < end, f"the window drew fewer than {frames} frames in {timeout} s after an input")
            time.sleep(0.01)


class RealPointer:
    """The X pointer driven with xdotool as a user's mouse, each step waited for until the window
    has drawn a frame that took it (DRAWN: Client.drawn, or FrameStats.drawn without the control
    channel). The window takes its input once a frame and draws only when something asks, so a
    drag paced by the clock alone can end before a loaded machine has drawn its middle: the
    press, the moves and the release then reach the interface in one or two frames, and a tab
    or an area dragged is dropped short of where the pointer went."""

    def __init__(self, drawn):
        self.drawn = drawn

    @staticmethod
    def xdotool(*args):
        subprocess.run(["xdotool", *[str(a) for a in args]], check=True, timeout=30)

    def move(self, x, y):
        self.xdotool("mousemove", "--sync", int(x), int(y))
        self.drawn()

    def down(self):
        self.xdotool("mousedown", 1)
        self.drawn()

    def up(self):
        self.xdotool("mouseup", 1)
        self.drawn()

    def drag(self, start, end, steps, hold=None):
        """Presses at START, moves in STEPS even steps to END and lets go there; HOLD, when
        given, is called before the release (a screenshot of the held drag)."""
        self.move(*start)
        self.down()
        for i in range(1, steps + 1):
            self.move(start[0] + (end[0] - start[0]) * i / steps, start[1] + (end[1] - start[1]) * i / steps)
        if hold:
            hold()
        self.up()


def poll(look, good, what, timeout=30, pause=0.2):
    """LOOK's value once GOOD holds for it, LOOK called again until TIMEOUT seconds have gone by:
    for what the window shows once work on a job of its own (a raster, a preview, a glyph) has
    come in, where a state's fields do not tell. A screenshot asks the window for a frame, so
    the window draws while the check waits. A failure names WHAT and the last value seen."""
    end = time.monotonic() + timeout
    while True:
        value = look()
        if good(value):
            return value
        if time.monotonic() >= end:
            shown = value if isinstance(value, (str, int, float, bool, list, tuple, dict)) or value is None else "…"
            raise Failure(f"{what} did not come within {timeout} s; the last look: {short_json(shown, 600)}")
        time.sleep(pause)


def condition_text(test):
    """The source text of a waited-for condition and the values it closes over, for a failure
    report."""
    import inspect
    try:
        text = " ".join(inspect.getsource(test).split())[:300]
    except (OSError, TypeError):
        text = repr(test)
    names = getattr(getattr(test, "__code__", None), "co_freevars", ())
    cells = getattr(test, "__closure__", None) or ()
    values = []
    for name, cell in zip(names, cells):
        try:
            value = cell.cell_contents
        except ValueError:
            continue
        if isinstance(value, (str, int, float, bool, list, tuple)) or value is None:
            values.append(f"{name}={value!r}"[:200])
    return text + (f" (with {', '.join(values)})" if values else "")


def short_json(value, limit=3000):
    text = json.dumps(value, ensure_ascii=False, sort_keys=True)
    return text if len(text) <= limit else text[:limit] + f"… ({len(text)} characters)"


def decode_png(data):
    """(width, height, rows of RGBA bytes) of an 8-bit RGBA PNG without interlace."""
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG file")
    at, idat, width, height = 8, b"", 0, 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            check((depth, colour, interlace) == (8, 6, 0), "not 8-bit RGBA without interlace")
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw, stride, rows, previous = zlib.decompress(idat), width * 4, [], bytearray(width * 4)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = previous[i]
            c = previous[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, rows


def write_pdf(path, bodies):
    """A PDF file of the object bodies (object k is bodies[k - 1], text or bytes) with a cross-reference table."""
    out = b"%PDF-1.7\n"
    offsets = []
    for i, body in enumerate(bodies, start=1):
        offsets.append(len(out))
        # A body of bytes (binary stream data) is written as it is.
        out += f"{i} 0 obj\n".encode() + (body if isinstance(body, bytes) else body.encode()) + b"\nendobj\n"
    xref = len(out)
    out += f"xref\n0 {len(bodies) + 1}\n0000000000 65535 f \n".encode()
    out += "".join(f"{o:010d} 00000 n \n" for o in offsets).encode()
    out += f"trailer\n<< /Size {len(bodies) + 1} /Root 1 0 R >>\nstartxref\n{xref}\n%%EOF\n".encode()
    with open(path, "wb") as f:
        f.write(out)


def quit_without_saving(c, proc, err, prompts):
    """Quits with unsaved documents, each prompt answered "Don't save" (Ctrl+D); the
    program ends cleanly."""
    reply = c.request("ui.quit")
    check(reply == {"needs_confirmation": True, "quitting": False}, f"quit: {reply}")
    for _ in range(prompts):
        try:
            c.call("ui.key", {"key": "D", "modifiers": ["ctrl"]})
            c.wait_until(lambda s: s["close_prompt"] or proc.poll() is not None, timeout=10)
        except (Failure, OSError):
            break
    check_ended_cleanly(proc)


def start(program, root, paths=(), extra_env=None):
    env = dict(os.environ)
    env.update(extra_env or {})
    for name, sub in (("XDG_CONFIG_HOME", "config"), ("XDG_STATE_HOME", "state"), ("XDG_RUNTIME_DIR", "run"),
                      ("XDG_DATA_HOME", "data")):
        path = os.path.join(root, sub)
        os.makedirs(path, mode=0o700, exist_ok=True)
        env[name] = path
    env.pop("WAYLAND_DISPLAY", None)
    control = os.path.join(root, "control.json")
    err = open(os.path.join(root, "program.err"), "w")
    proc = subprocess.Popen([program, "--control", control, *paths], env=env, stdout=err, stderr=err)
    end = time.monotonic() + 60
    while not os.path.exists(control):
        check(proc.poll() is None, f"the program ended: {open(err.name).read()}")
        check(time.monotonic() < end, "no control file")
        time.sleep(0.05)
    check(stat.S_IMODE(os.stat(control).st_mode) == 0o600, "the control file is not private")
    check(not [n for n in os.listdir(root) if n.endswith(".tmp")], "a temporary file was left")
    with open(control) as f:
        details = json.load(f)
    check(details["pid"] == proc.pid, "the control file names another process")
    proc.log_path = err.name  # the program's own output, shown when it ends badly
    return proc, details, err.name


def program_output_tail(proc, size=4000):
    try:
        with open(proc.log_path, errors="replace") as f:
            return f.read()[-size:]
    except (AttributeError, OSError):
        return "(no output kept)"


def check_ended_cleanly(proc, timeout=180):
    """Waits for the program to end and requires status 0: a leak the sanitizer build finds at the
    end, a crash on the way out or an abort all fail the check, with the program's last output."""
    code = proc.wait(timeout=timeout)
    check(code == 0, f"the program ended with status {code}: {program_output_tail(proc)}")


def quit_cleanly(c, proc, timeout=180):
    """Quits the program, each document that asks first answered "Don't save" (Ctrl+D), and
    requires that it ends with status 0."""
    reply = c.request("ui.quit")
    check(reply.get("quitting") is True or reply.get("needs_confirmation") is True, f"quit: {reply}")
    if reply.get("needs_confirmation"):
        print("quit: the program asked to save first, answered \"Don't save\"")
        for _ in range(20):
            try:
                c.wait_until(lambda s: s["close_prompt"] or proc.poll() is not None, timeout=30)
                if proc.poll() is not None:
                    break
                c.call("ui.key", {"key": "D", "modifiers": ["ctrl"]})
                time.sleep(0.2)
            except (Failure, OSError):
                break
    check_ended_cleanly(proc, timeout)


@contextlib.contextmanager
def window_with(program, root, paths, extra_env=None):
    """The program started on PATHS with its first document's pages on screen: yields the
    client and the process; the program's output is printed when the body fails, and the
    process is killed should it still run after the body."""
    proc, details, err = start(program, root, paths, extra_env)
    try:
        c = Client(details["port"], details["token"], details["pid"])
        c.wait_until(lambda s: len(s["documents"]) == len(paths) and s["active"] and s["active"]["pages_on_screen"],
                     timeout=60)
        yield c, proc
    except Exception:
        print(open(err).read(), file=sys.stderr)
        raise
    finally:
        if proc.poll() is None:
            proc.kill()


def raw_checks(port, token):
    # The line limit before auth: 4096 bytes are read, 4097 are refused and the connection ends.
    padded = b'{"jsonrpc":"2.0","id":7,"method":"ui.state"}'
    for ending, size, code in ((b"\n", 4096, -32001), (b"\r\n", 4095, -32001), (b"\n", 4097, -32600)):
        c = Client(port)
        c.send_line(padded + b" " * (size - len(padded)) + ending)
        reply = c.reply()
        check(reply["error"]["code"] == code, f"{size} bytes: {reply}")
        check(c.line() is None, f"{size} bytes: the connection stayed open")
        c.close()
    # A parse error after auth keeps the connection.
    c = Client(port, token)
    c.send_line(b"{oops\n")
    check(c.reply()["error"]["code"] == -32700, "no parse error")
    check(c.state()["home"] is True, "the connection did not survive a parse error")
    c.close()


def tools_checks(c):
    """The Tools panel: "View more" lists every page, a card opens its page, back returns."""
    def clickable(label):
        return [w for w in c.request("ui.inspect")["widgets"] if w.get("label") == label and w["clickable"]]

    c.wait_until(lambda s: s["left_panel"] == "AllTools" and clickable("View more"))
    check(not clickable("Measure objects"), "the catalogue shows 14 pages at first")
    c.click(label="View more")
    c.wait_until(lambda s: clickable("Measure objects") and clickable("View less"))
    # The Home view has cards of its own: the panel's is the first one drawn.
    c.click(id=clickable("Scan & OCR")[0]["id"])
    c.wait_until(lambda s: s["left_panel"] == 'Tool("scan")')
    c.wait_until(lambda s: clickable("Back to all tools"))
    c.click(label="Back to all tools")
    c.wait_until(lambda s: s["left_panel"] == "AllTools" and s["mode"] == "AllTools")


def text_fit_checks(c, shot_dir):
    """The text-fit probe: every widget record tells "overflow" and "elided", the state lists the characters
    drawn without a glyph. Japanese typed into the palette has no glyph in the general faces; in Japanese the
    interface takes a face with kana and kanji and the record empties. Screenshots in German, Arabic and Japanese
    go to SHOT_DIR when one is given."""
    widgets = c.request("ui.inspect")["widgets"]
    check(widgets and all(isinstance(w.get("overflow"), bool) and isinstance(w.get("elided"), bool) for w in widgets),
          f"widget records without the text-fit probe: {widgets[:3]}")
    overflowing = [w.get("label") for w in widgets if w["overflow"]]
    check(not overflowing, f"English texts past their widget's edge: {overflowing}")
    check(c.state()["glyphs_missing"] == [], "English drew characters without a glyph")

    japanese = "日本語のテキスト"
    c.request("ui.command", {"id": "view.palette"})
    c.wait_until(lambda s: s["palette_open"])
    c.type(japanese)
    missing = c.wait_until(lambda s: "U+65E5" in s["glyphs_missing"])["glyphs_missing"]
    check(set(missing) == {f"U+{ord(ch):04X}" for ch in japanese}, f"drawn without a glyph: {missing}")
    c.key("Escape")
    c.wait_until(lambda s: not s["palette_open"])

    for language in ("de", "ar", "ja"):
        c.request("ui.set", {"key": "language", "value": language})
        c.wait_until(lambda s: s["language_drawn"] == language)
        # A frame drawn in the new language notes what the atlas in use lacks; the atlas with
        # the language's characters follows a few frames later.
        c.screenshot()
        c.wait_until(lambda s: s["glyphs_missing"] == [], timeout=20)
        if language == "ja":
            c.request("ui.command", {"id": "view.palette"})
            c.wait_until(lambda s: s["palette_open"])
            c.type(japanese)
            c.wait_until(lambda s: s["glyphs_missing"] == [], timeout=20)
        widgets = c.request("ui.inspect")["widgets"]
        check(all(isinstance(w.get("overflow"), bool) for w in widgets), f"{language}: records without overflow")
        if shot_dir:
            import base64
            shot = c.request("ui.screenshot")
            with open(os.path.join(shot_dir, f"control-{language}.png"), "wb") as f:
                f.write(base64.b64decode(shot["png_base64"]))
        if language == "ja":
            c.key("Escape")
            c.wait_until(lambda s: not s["palette_open"])
    c.request("ui.set", {"key": "language", "value": "en"})
    c.wait_until(lambda s: s["language_drawn"] == "en")


def scratch_folder(prefix):
    """A new folder for one check's files, removed when the check's process ends, passed or failed, so
    that runs of the suite leave nothing behind in the temporary folder."""
    root = tempfile.mkdtemp(prefix=prefix)
    atexit.register(shutil.rmtree, root, ignore_errors=True)
    return root


def main():
    program = sys.argv[1]
    shot_out = sys.argv[2] if len(sys.argv) > 2 else None
    root = scratch_folder("zt_control_")
    proc, details, err_path = start(program, root)
    try:
        port, token = details["port"], details["token"]
        raw_checks(port, token)
        c = Client(port, token)
        state = c.wait_until(lambda s: s["window"]["width"] > 0)
        check(state["documents"] == [] and state["dialog"] is None, f"unexpected state: {state}")
        window = state["window"]

        widgets = c.request("ui.inspect")
        check(widgets["count"] == len(widgets["widgets"]), f"inspect: {widgets}")

        moved = c.request("ui.move", {"x": 10, "y": 10})
        check(moved == {"moved": [10.0, 10.0]}, f"move: {moved}")
        shot, (w, h, rows) = c.screenshot()
        check((w, h) == (round(window["width"] * shot["pixels_per_point"]),
                         round(window["height"] * shot["pixels_per_point"])),
              f"screenshot {w}x{h} for window {window}")
        if shot_out:
            import base64
            with open(shot_out, "wb") as f:
                f.write(base64.b64decode(shot["png_base64"]))
        part, (pw, ph, _) = c.screenshot([0, 0, 10, 10])
        check((pw, ph) == (round(10 * part["pixels_per_point"]),) * 2, f"region screenshot {pw}x{ph}")
        tools_checks(c)
        text_fit_checks(c, os.environ.get("ZT_E2E_SHOTS"))

        check(c.request("ui.quit") == {"needs_confirmation": False, "quitting": True}, "quit")
        code = proc.wait(timeout=180)
        check(code == 0, f"exit code {code}")
        log = open(err_path).read()
        check(token not in log, "the token was logged")
        check(f"UI control channel on 127.0.0.1:{port}" in log, "no log line for the channel")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    print("control channel: passed")


if __name__ == "__main__":
    try:
        main()
    except Failure as failure:
        print(f"FAILED: {failure}")
        sys.exit(1)
