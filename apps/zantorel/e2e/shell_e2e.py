#!/usr/bin/python3
"""End-to-end checks of the program's start-up and window, run under a private Xvfb (scripts/with-xvfb).

    shell_e2e.py CASE PROGRAM

Each case runs the program with private XDG folders in a fresh temporary folder and
looks at it from outside: the window (Xlib), a screenshot (ImageMagick), the files
it writes, its exit codes, and the single-instance socket (a python client).
"""
import json
import os
import shutil
import socket
import stat
import subprocess
import sys
import tempfile
import time

import Xlib.X
import Xlib.display
import Xlib.error

TITLE = "PDF Ostrel \u2013 from Varnell"
CANVAS = (241, 241, 243)  # the document view of the workspace dock, light appearance
DARK_CANVAS = (25, 25, 28)  # the same in the dark appearance
# A row in the Home view's top margin: the document view's own background while no
# document is open (the Home view's cards and texts fill the rows below it).
HOME_MARGIN_Y = 100
SAMPLE_PDF = (b"%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
              b"2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
              b"3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>endobj\n"
              b"trailer<</Root 1 0 R>>\n%%EOF\n")


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Session:
    """A private home for the program: XDG folders and logs of each launch."""

    def __init__(self, program, root):
        self.program = program
        self.root = root
        self.env = dict(os.environ)
        for name, sub in (("XDG_CONFIG_HOME", "config"), ("XDG_STATE_HOME", "state"), ("XDG_RUNTIME_DIR", "run")):
            path = os.path.join(root, sub)
            os.makedirs(path, mode=0o700, exist_ok=True)
            self.env[name] = path
        self.env.pop("ZANTOREL_RENDERER", None)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.launches = 0
        self.procs = []

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def launch(self, args, extra_env=None):
        self.launches += 1
        env = dict(self.env)
        env.update(extra_env or {})
        out = open(self.path(f"launch{self.launches}.out"), "w")
        err = open(self.path(f"launch{self.launches}.err"), "w")
        proc = subprocess.Popen([self.program] + args, env=env, stdout=out, stderr=err)
        proc.out_path, proc.err_path = out.name, err.name
        self.procs.append(proc)
        return proc

    def print_error_logs(self):
        """The end of each launch's standard error, for a failure report."""
        for name in sorted(os.listdir(self.root)):
            if name.endswith(".err"):
                print(f"--- {name}\n" + open(os.path.join(self.root, name), errors="replace").read()[-3000:])

    def kill_all(self):
        for proc in self.procs:
            if proc.poll() is None:
                proc.kill()
                proc.wait()

    def run(self, args, extra_env=None, timeout=60):
        proc = self.launch(args, extra_env)
        code = proc.wait(timeout=timeout)
        return code, read(proc.out_path), read(proc.err_path)

    def log(self, name="zantorel.log"):
        return read(self.path("state", "zantorel", "logs", name))

    def storage(self):
        with open(self.path("config", "zantorel", "app.json"), encoding="utf-8") as f:
            return json.load(f)


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return ""


def utf8_text(value):
    # python-xlib hands 8-bit properties over as bytes or as text decoded byte by byte.
    raw = value if isinstance(value, bytes) else value.encode("latin-1", errors="replace")
    return raw.decode("utf-8", errors="replace")


def program_windows():
    """The top-level windows titled as ours: (window, title, x, y, width, height)."""
    found = []
    display = Xlib.display.Display()
    try:
        net_wm_name = display.intern_atom("_NET_WM_NAME")
        utf8 = display.intern_atom("UTF8_STRING")
        root = display.screen().root
        for w in root.query_tree().children:
            try:
                prop = w.get_full_property(net_wm_name, utf8)
                title = utf8_text(prop.value if prop else (w.get_wm_name() or ""))
                # A window showing a document is titled with its name first.
                if "PDF Ostrel" not in title or w.get_attributes().map_state != Xlib.X.IsViewable:
                    continue
                g = w.get_geometry()
                at = w.translate_coords(root, 0, 0)
                found.append((w.id, title, -at.x, -at.y, g.width, g.height))
            except Xlib.error.XError:
                continue  # a window that went away meanwhile
    finally:
        display.close()
    return found


def windows():
    return program_windows()


def icon_size(window_id):
    """The width and height of the window's _NET_WM_ICON, or None while it has none."""
    display = Xlib.display.Display()
    try:
        w = display.create_resource_object("window", window_id)
        prop = w.get_property(display.intern_atom("_NET_WM_ICON"), Xlib.X.AnyPropertyType, 0, 2)
        return (prop.value[0], prop.value[1]) if prop and len(prop.value) >= 2 else None
    except Xlib.error.XError:
        return None
    finally:
        display.close()


def centre_colour(window_id, y=None):
    """The colour at the centre of a window (or at its middle column in row y), read from the X server."""
    display = Xlib.display.Display()
    try:
        w = display.create_resource_object("window", window_id)
        g = w.get_geometry()
        data = w.get_image(g.width // 2, g.height // 2 if y is None else y, 1, 1, Xlib.X.ZPixmap, 0xFFFFFFFF).data
        data = data if isinstance(data, bytes) else data.encode("latin-1")
        return (data[2], data[1], data[0])  # stored blue, green, red
    except Xlib.error.XError:
        return (0, 0, 0)
    finally:
        display.close()


def wait_for(predicate, what, timeout=60):
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    raise Failure(f"timed out waiting for {what}")


def describe_screen():
    """What the X server shows, for a failure report."""
    display = Xlib.display.Display()
    try:
        lines = [f"DISPLAY={os.environ.get('DISPLAY')}"]
        for w in display.screen().root.query_tree().children:
            try:
                g = w.get_geometry()
                lines.append(f"{w.id:#x} {w.get_wm_name()!r} map_state={w.get_attributes().map_state} "
                             f"{g.width}x{g.height}")
            except Xlib.error.XError:
                pass
        return "; ".join(lines)
    finally:
        display.close()


def wait_windows(count):
    try:
        return wait_for(lambda: windows() if len(windows()) >= count else None, f"{count} window(s)")
    except Failure as f:
        raise Failure(f"{f} ({describe_screen()})")


def stop(proc, timeout=180):
    proc.terminate()
    code = proc.wait(timeout=timeout)
    check(code == 0, f"the program ended with {code} after SIGTERM: {read(proc.err_path)[-2000:]}")


def pixel(png, x, y):
    text = subprocess.run(["convert", png, "-format", f"%[fx:int(255*p{{{x},{y}}}.r)],%[fx:int(255*p{{{x},{y}}}.g)],"
                           f"%[fx:int(255*p{{{x},{y}}}.b)]", "info:"], capture_output=True, text=True).stdout
    return tuple(int(v) for v in text.strip().split(","))


def case_window(s):
    """Title, size, screenshot; the earlier product's folder and settings key; SIGTERM saves; logs rotate."""
    earlier = s.path("config", "dorvelline")
    os.makedirs(earlier)
    settings = '{"language":"de","theme":"Dark"}'
    with open(os.path.join(earlier, "app.json"), "w") as f:
        json.dump({"dorvelline": settings}, f)

    proc = s.launch([])
    window, title, x, y, width, height = wait_windows(1)[0]
    check(title == TITLE, f"window title {title!r}")
    check((width, height) == (1440, 920), f"window size {width}x{height}")
    # The first frame only sets up; the second draws the workspace dock, dark as stored.
    wait_for(lambda: centre_colour(window, HOME_MARGIN_Y) == DARK_CANVAS, "the first drawn frame")
    # The logo becomes the window's icon once the first frames are drawn.
    wait_for(lambda: icon_size(window) == (1024, 1024), "the window's 1024 x 1024 icon")
    shot = s.path("screen.png")
    subprocess.run(["import", "-window", "root", shot], check=True)
    # The centre of the window shows the document view of the workspace dock.
    check(pixel(shot, x + 720, y + HOME_MARGIN_Y) == DARK_CANVAS,
          f"window colour {pixel(shot, x + 720, y + HOME_MARGIN_Y)}")
    keep = os.environ.get("ZT_E2E_SCREENSHOT")
    if keep:
        shutil.copy(shot, keep)
    stop(proc)

    check(not os.path.exists(earlier), "the earlier product's folder was moved")
    stored = s.storage()
    record = json.loads(stored.get("zantorel", "{}"))
    check(len(record) == 41 and record["language"] == "de" and record["theme"] == "Dark" and "docking" in record,
          f"settings saved under our key: {stored}")
    mode = stat.S_IMODE(os.stat(s.path("config", "zantorel", "app.json")).st_mode)
    check(mode == 0o600, f"app.json mode {oct(mode)}")
    folder_mode = stat.S_IMODE(os.stat(s.path("config", "zantorel")).st_mode)
    check(folder_mode & 0o077 == 0, f"data folder mode {oct(folder_mode)}")
    log = s.log()
    check("INFO  [main] zantorel: Zantorel 0.7.1, log file " in log, "log file line")
    check("moved " + earlier + " to " in log, "the move is logged")
    check("renderer: gl3; adapter: llvmpipe" in log, "renderer report")

    for _ in range(2):
        stop_after_window(s)
    check("moved " in s.log("zantorel.2.log"), "the first run's log is zantorel.2.log after two more starts")
    check(os.path.exists(s.path("state", "zantorel", "logs", "zantorel.1.log")), "zantorel.1.log")


def stop_after_window(s, args=None, extra_env=None):
    proc = s.launch(args or [], extra_env)
    wait_windows(1)
    stop(proc)


def case_handoff(s):
    """A second launch hands its file over; --new-window opens its own; the socket answers clients."""
    sample = s.path("sample document.pdf")
    with open(sample, "wb") as f:
        f.write(SAMPLE_PDF)
    first = s.launch([])
    wait_windows(1)
    # A path with a space, split into two arguments, is joined again.
    code, _, err = s.run(sample.split(" "))
    check(code == 0, f"the second launch ended with {code}: {err[-2000:]}")
    wait_for(lambda: f"open {sample}" in s.log(), "the handed-over file")
    check(len(windows()) == 1, "no second window for a handed-over file")

    runtime = s.path("run", "zantorel")
    check(stat.S_IMODE(os.stat(runtime).st_mode) == 0o700, "runtime folder 0700")
    sockets = [n for n in os.listdir(runtime) if n.endswith(".sock")]
    check(len(sockets) == 1, f"one socket: {sockets}")
    path = os.path.join(runtime, sockets[0])
    check(stat.S_IMODE(os.stat(path).st_mode) == 0o600, "socket 0600")

    def ask(request):
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as c:
            c.settimeout(10)
            c.connect(path)
            c.sendall(request)
            c.shutdown(socket.SHUT_WR)
            reply = b""
            while chunk := c.recv(64):
                reply += chunk
            return reply

    cases = [
        (b'{"open":["/tmp/one.pdf","/tmp/two.pdf"]}\n', b"ok\n"),
        (b'{"open":["/tmp/three.pdf"],"more":true}\n', b"ok\n"),
        (b'{"open":[]}\n', b""),
        (b'{"open":[""]}\n', b""),
        (b'{"open":[1]}\n', b""),
        (b'["/tmp/x.pdf"]\n', b""),
        (b'{"open":["\xff"]}\n', b""),
        (b"", b""),
    ]
    for request, reply in cases:
        got = ask(request)
        check(got == reply, f"reply to {request!r}: {got!r}")
    log = wait_for(lambda: s.log() if "open /tmp/three.pdf" in s.log() else None, "client paths")
    check(log.index("open /tmp/one.pdf") < log.index("open /tmp/two.pdf"), "paths in the order given")
    check(log.count("not an open request") == 4, "rejected requests are logged")

    second = s.launch(["--new-window", sample])
    wait_windows(2)
    stop(second)
    stop(first)


def case_fallback(s):
    """Without OpenGL 3 the program logs the fallback and opens with OpenGL 2; forced, it exits with 1.
    Without EGL it opens through GLX."""
    no_gl3 = {"MESA_GL_VERSION_OVERRIDE": "2.1"}
    code, _, err = s.run([], {**no_gl3, "ZANTOREL_RENDERER": "gl3"})
    check(code == 1, f"forced GPU renderer without OpenGL 3 ended with {code}")
    check("Error: GpuRenderer(" in err, "the renderer error is reported")

    # The window is given time to draw with OpenGL 2 before it is asked to end.
    proc = s.launch([], no_gl3)
    window = wait_windows(1)[0][0]
    wait_for(lambda: centre_colour(window, HOME_MARGIN_Y) == CANVAS, "the first drawn frame with OpenGL 2")
    stop(proc)
    log = s.log()
    check("ERROR [main] zantorel: the GPU renderer (gl3) didn't start: " in log, "fallback warning")
    check(". Starting with OpenGL instead; set ZANTOREL_RENDERER=gl to skip gl3." in log, "fallback advice")
    check("renderer: OpenGL (OpenGL 2.1;" in log, "opened with OpenGL 2")

    stop_after_window(s, [], {"ZANTOREL_RENDERER": " GL "})
    check("didn't start" not in s.log() and "renderer: OpenGL (OpenGL 2.1;" in s.log(), "gl chooses OpenGL 2")

    # Without an EGL vendor the window opens through GLX, with the GPU renderer.
    proc = s.launch([], {"__EGL_VENDOR_LIBRARY_FILENAMES": s.path("no-vendor.json")})
    window = wait_windows(1)[0][0]
    wait_for(lambda: centre_colour(window, HOME_MARGIN_Y) == CANVAS, "the first drawn frame through GLX")
    stop(proc)
    log = s.log()
    check("WARN  [main] zantorel::shell: the OpenGL window through EGL didn't open (" in log, "EGL failure logged")
    check("); trying GLX" in log and "renderer: gl3; adapter: " in log, "opened through GLX with gl3")


def case_exits(s):
    """Switches that end the program without a window."""
    code, out, err = s.run(["--version", "--bogus"])
    check((code, out) == (0, "PDF Ostrel 1.0.0 (upstream 0.7.1)\n"), f"--version: {code} {out!r}")
    code, _, err = s.run(["--ostrel-update-check"])
    check(code == 1 and "not available yet" in err, f"update switch: {code} {err!r}")
    shared = s.path("shared")
    os.makedirs(shared)
    os.chmod(shared, 0o777)
    control = os.path.join(shared, "control.json")
    code, _, err = s.run(["--control", control])
    check(code == 1, f"--control ended with {code}")
    check(f"--control {control}: the folder {shared} can be changed by other users. Use a control file" in err,
          "the control error is reported")
    check(not os.path.exists(control), "no control file in a shared folder")
    check(not windows(), "no window is left")


def canonical(value):
    """The settings text as the program writes it: compact, keys sorted, UTF-8."""
    return json.dumps(value, sort_keys=True, separators=(",", ":"), ensure_ascii=False)


def full_record(s):
    """A record with all 41 keys away from their defaults, a few in forms the reader normalises."""
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=e2e",
                    "-keyout", s.path("key.pem"), "-out", s.path("cert.pem")], check=True, capture_output=True)
    pem = read(s.path("cert.pem"))
    recent = s.path("recent.pdf")
    with open(recent, "wb") as f:
        f.write(SAMPLE_PDF)
    # A 1 x 1 picture in the form this program stores pictures in (its PNG re-encoding), which
    # reading decodes and writes back the same.
    picture = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAAAXNSR0IArs4c6QAAAA1JREFUCJlj+M/AUA8ABIABf1uCGLkAAAAASUVORK5CYII="
    stored = {
        "actions": [{"description": "Ready to send", "name": "Tidy", "steps": [["add_footer", "p. 1"], ["sanitize", ""]]}],
        "animation_effects": "off", "author": "  Ann Lee ",
        "combine_columns": {"order": ["size", "name", "pages", "warnings", "modified"],
                            "widths": [130.5, 110.0, 60.0, 80.0, 4000.0]},
        "combine_view": "list", "combine_zoom": 1.100000023841858,
        "comment_styles": [{"color": [0.25, 0.5, 0.75], "fill": [0.0, 0.0, 0.0], "opacity": 0.5,
                            "tool": "comment.square", "width": 3.0}],
        "comments_panel_closed": True,
        "custom_stamps": [{"category": "Mine", "data": "JVBERi0xLjQK", "file": "/stamps/s.pdf", "name": "Seen",
                           "page": 2}],
        "date_format": "dd.mm.yyyy", "date_language": "fr", "default_layout": "TWO-UP", "default_mode": "edit",
        "default_zoom": " 150 % ",
        "digital_ids": [{"email": "ann@example.org", "expires": "2030-01-01", "issuer": "Example CA",
                         "name": "Ann Lee", "path": "/ids/ann.p12", "unusable": "expired"}],
        "docking": {"hidden": [["inspector", {"anchor": "tools", "floating": None, "placement": {"Split": "Left"},
                                              "sibling": ["tools"], "size": {"Ratio": 0.5}, "stack": None}]],
                    "layout": {"floating": [], "root": {"Split": {
                        "axis": "Horizontal", "first": {"Tabs": {"active": 0, "panels": ["canvas"]}},
                        "second": {"Tabs": {"active": 0, "panels": ["tools"]}}, "size": {"FixedSecond": 330.0}}}}},
        "docking_left_open": False, "docking_right": "Bookmarks", "fill_text_size": 12.5,
        "flatten_fill_sign": True, "highlight_fields": True, "initials": {"Image": picture}, "javascript": False,
        "language": "PT-BR",
        "last_session": {"active": "/docs/a.pdf", "files": [{"page": 3, "path": "/docs/a.pdf"}]},
        "pinned_folders": ["/tmp/", "/home"],
        "reading_colors": {"params": {"background": [0, 0, 0], "line_art": True, "only_black": False,
                                      "text": [255, 255, 0]}},
        "recent": [{"name": "recent.pdf", "pages": 1, "path": recent, "size": len(SAMPLE_PDF)}],
        "reload_changed_files": False, "reopen_last_session": True, "right_panel_closed": True,
        "scroll_speed": "fast", "sign_graphic": {"Image": picture}, "signature": [[[1.5, 2.0], [3.0, 4.25]]],
        "signature_image": None, "signature_text": None, "system_title_bar": True, "theme": "Dark",
        "trusted": [pem], "ui_scale": 1.25, "units": "centimetres",
    }
    # The dock follows "docking_left_open" and "docking_right": Tools is hidden with its place right
    # of the document view kept, and the Inspector takes that place.
    docking = {"hidden": [["tools", {"anchor": "canvas", "floating": None, "placement": {"Split": "Right"},
                                     "sibling": ["canvas"], "size": {"FixedSecond": 330.0}, "stack": None}]],
               "layout": {"floating": [], "root": {"Split": {
                   "axis": "Horizontal", "first": {"Tabs": {"active": 0, "panels": ["canvas"]}},
                   "second": {"Tabs": {"active": 0, "panels": ["inspector"]}}, "size": {"Ratio": 0.5}}}}}
    expected = dict(stored, author="Ann Lee", default_layout="two-up", default_zoom="150%", language="pt-br",
                    pinned_folders=["/tmp", "/home"], last_session={"active": None, "files": []}, docking=docking)
    return stored, expected


def case_settings(s):
    """A stored record with every key survives a start and SIGTERM; title and centre colour from outside."""
    stored, expected = full_record(s)
    os.makedirs(s.path("config", "zantorel"), mode=0o700)
    with open(s.path("config", "zantorel", "app.json"), "w", encoding="utf-8") as f:
        json.dump({"zantorel": canonical(stored)}, f)

    proc = s.launch([])
    window = wait_windows(1)[0][0]
    name = subprocess.run(["xprop", "-id", str(window), "WM_NAME"], capture_output=True, text=True,
                          env=dict(os.environ, LANG="C.UTF-8")).stdout
    check(f'= "{TITLE}"' in name, f"xprop WM_NAME: {name!r}")
    # The seeded record asks for the dark theme and an interface size of 1.25.
    wait_for(lambda: centre_colour(window, round(HOME_MARGIN_Y * 1.25)) == DARK_CANVAS,
             f"the document view's pixel {DARK_CANVAS}")
    stop(proc)

    saved_text = s.storage().get("zantorel", "")
    saved = json.loads(saved_text)
    check(saved_text == canonical(saved), "the saved text is compact with sorted keys")
    check(len(saved) == 41, f"{len(saved)} keys")
    # The comment styles hold all 19 tools; the stored one changed only its own entry.
    styles = {e["tool"]: e for e in saved.pop("comment_styles")}
    check(len(styles) == 19 and styles["comment.square"] == expected["comment_styles"][0],
          f"comment styles {styles.get('comment.square')}")
    # Without documents open the session saved is the open tabs: none.
    wrong = [k for k in expected if k != "comment_styles" and saved.get(k) != expected[k]]
    check(not wrong, "changed keys: " + ", ".join(f"{k}: {stored.get(k)!r} -> {saved.get(k)!r}" for k in wrong))


CASES = {"window": case_window, "handoff": case_handoff, "fallback": case_fallback, "exits": case_exits,
         "settings": case_settings}


def run_case(case, function, program):
    """Runs one case in a fresh temporary folder, kept when the case fails."""
    root = tempfile.mkdtemp(prefix=f"zt-e2e-{case}-")
    session = Session(os.path.abspath(program), root)
    try:
        function(session)
    except Failure as f:
        print(f"FAILED {case}: {f} (files in {root})")
        return 1
    finally:
        session.kill_all()
    shutil.rmtree(root, ignore_errors=True)
    print(f"passed {case}")
    return 0


def main():
    case = sys.argv[1]
    return run_case(case, CASES[case], sys.argv[2])


if __name__ == "__main__":
    sys.exit(main())
