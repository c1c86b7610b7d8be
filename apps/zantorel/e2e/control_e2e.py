#!/usr/bin/python3
"""End-to-end check of the control channel, run under a private Xvfb (scripts/with-xvfb).

    control_e2e.py PROGRAM [SCREENSHOT_OUT]

Starts the program with --control in a fresh temporary folder with private XDG folders,
reads the control file, and drives the window over the channel as an automation client
would: state, widgets, input, a screenshot (its PNG decoded here with zlib) and quit.
"""
import json
import os
import socket
import stat
import struct
import subprocess
import sys
import tempfile
import time
import zlib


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


class Client:
    """One connection to the channel: JSON-RPC 2.0, one request per line."""

    def __init__(self, port, token=None):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=30)
        self.buffer = b""
        self.next_id = 1
        if token is not None:
            check(self.request("auth", {"token": token}) == {"ok": True}, "auth refused")

    def send_line(self, raw):
        self.sock.sendall(raw)

    def line(self):
        while b"\n" not in self.buffer:
            chunk = self.sock.recv(65536)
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

    def wait_until(self, test, timeout=10):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            state = self.state()
            if test(state):
                return state
            time.sleep(0.05)
        raise Failure("the state did not come")

    def close(self):
        self.sock.close()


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
    return proc, details, err.name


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
        c.wait_until(lambda s: s["language"] == language)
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
    c.wait_until(lambda s: s["language"] == "en")


def main():
    program = sys.argv[1]
    shot_out = sys.argv[2] if len(sys.argv) > 2 else None
    root = tempfile.mkdtemp(prefix="zt_control_")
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
        code = proc.wait(timeout=30)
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
