#!/usr/bin/python3
"""End-to-end checks of the Home view, run under a private Xvfb (scripts/with-xvfb).

    home_e2e.py CASE PROGRAM

recent: app.json lists three recent files, one of them gone, which is not shown.
Hovering a row shows its "Remove {name} from Recent" button, a click on it removes the
entry; a click on another row opens its document; after ui.quit app.json no longer
lists the removed file and has the opened one first.
folders: a folder of 150 PDFs dated with touch -d, a FIFO x.pdf and a link to
/dev/zero is pinned through the scripted folder dialog; the rows are find's newest
eight, "Show 92 more" shows 100 rows and "The newest 100 of 150 PDFs".
reveal: stub dbus-send and xdg-open programs first on PATH record their arguments: the
tab menu's reveal sends the percent-encoded file URI, and when dbus-send fails the
parent folder goes to xdg-open.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # the checks' own folder stays clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from control_e2e import Client, Failure, check, start  # noqa: E402
from open_e2e import hand_made_pdf  # noqa: E402
from shell_e2e import wait_windows  # noqa: E402


def scroll_down(c, label, clicks=15):
    """Scrolls the Home view with the X pointer's wheel until the widget is on screen."""
    _, _, wx, wy, ww, wh = wait_windows(1)[0]
    subprocess.run(["xdotool", "mousemove", str(wx + ww // 2), str(wy + wh // 2)], check=True)
    for _ in range(clicks):
        subprocess.run(["xdotool", "click", "5"], check=True)
        time.sleep(0.05)
    time.sleep(0.5)


def tiny_pdf(path, pages=1):
    kids = " ".join(f"{3 + i} 0 R" for i in range(pages))
    hand_made_pdf(path, ["<< /Type /Catalog /Pages 2 0 R >>", f"<< /Type /Pages /Kids [{kids}] /Count {pages} >>"]
                  + ["<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"] * pages)


def seed(root, record):
    os.makedirs(os.path.join(root, "config", "zantorel"), mode=0o700, exist_ok=True)
    with open(os.path.join(root, "config", "zantorel", "app.json"), "w", encoding="utf-8") as f:
        json.dump({"zantorel": json.dumps(record, sort_keys=True, separators=(",", ":"))}, f)


def stored(root):
    with open(os.path.join(root, "config", "zantorel", "app.json"), encoding="utf-8") as f:
        return json.loads(json.load(f)["zantorel"])


def labels(c):
    return [w.get("label") for w in c.request("ui.inspect")["widgets"]]


def wait_label(c, label, timeout=20):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if label in labels(c):
            return
        time.sleep(0.1)
    raise Failure(f"no widget {label!r}: {labels(c)}")


def widget(c, label):
    for w in c.request("ui.inspect")["widgets"]:
        if w.get("label") == label:
            return w
    raise Failure(f"no widget {label!r}")


def centre(w):
    x0, y0, x1, y1 = w["rect"]
    return (x0 + x1) / 2, (y0 + y1) / 2


def quit_and_wait(c, proc):
    c.request("ui.quit")
    check(proc.wait(timeout=180) == 0, "the program did not end cleanly")


def case_recent(program, root):
    docs = os.path.join(root, "docs")
    os.makedirs(docs)
    tiny_pdf(os.path.join(docs, "alpha.pdf"), 2)
    tiny_pdf(os.path.join(docs, "beta.pdf"), 1)
    recent = [{"name": "alpha.pdf", "path": os.path.join(docs, "alpha.pdf"), "pages": 2, "size": 400},
              {"name": "gone.pdf", "path": os.path.join(docs, "gone.pdf"), "pages": 5, "size": 9000},
              {"name": "beta.pdf", "path": os.path.join(docs, "beta.pdf"), "pages": 1, "size": 300}]
    seed(root, {"recent": recent})
    proc, details, _ = start(program, root)
    try:
        c = Client(details["port"], details["token"], details["pid"])
        c.wait_until(lambda s: s["window"]["width"] > 0)
        wait_label(c, "alpha.pdf")
        check("gone.pdf" not in labels(c), "a recent file that is gone is listed")
        # Hovering a row shows its remove button; a click on it removes the entry.
        x, y = centre(widget(c, "alpha.pdf"))
        c.request("ui.move", {"x": x, "y": y})
        wait_label(c, "Remove alpha.pdf from Recent")
        check("Remove beta.pdf from Recent" not in labels(c), "a row not under the pointer shows its button")
        c.click(label="Remove alpha.pdf from Recent")
        end = time.monotonic() + 10
        while "alpha.pdf" in labels(c):
            check(time.monotonic() < end, "the entry stayed")
            time.sleep(0.1)
        # A click on a row opens its document.
        c.click(label="beta.pdf")
        c.wait_until(lambda s: len(s["documents"]) == 1, timeout=30)
        quit_and_wait(c, proc)
        paths = [e["path"] for e in stored(root)["recent"]]
        check(os.path.join(docs, "alpha.pdf") not in paths, f"app.json still lists the removed file: {paths}")
        check(paths[0] == os.path.join(docs, "beta.pdf"), f"the opened file is not first: {paths}")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    print("home recent: passed")


def case_folders(program, root):
    folder = os.path.join(root, "scans")
    os.makedirs(folder)
    for i in range(150):
        path = os.path.join(folder, f"scan{i:03d}.pdf")
        tiny_pdf(path)
        subprocess.run(["touch", "-d", f"2024-01-01 00:00:00 UTC + {i * 7 % 150} hours", path], check=True)
    os.mkfifo(os.path.join(folder, "x.pdf"))
    os.symlink("/dev/zero", os.path.join(folder, "zero.pdf"))
    expected = subprocess.run(f"find '{folder}' -maxdepth 1 -iname '*.pdf' ! -name '.*' -type f -printf '%T@ %f\\n'"
                              " | sort -rn | head -8", shell=True, capture_output=True, text=True, check=True).stdout
    newest = [line.split(" ", 1)[1] for line in expected.splitlines()]
    script = os.path.join(root, "dialogs.json")
    with open(script, "w") as f:
        f.write(json.dumps({"paths": [folder]}) + "\n")
    proc, details, _ = start_with_env(program, root, {"ZANTOREL_FILE_DIALOG": "script:" + script})
    try:
        c = Client(details["port"], details["token"], details["pid"])
        c.wait_until(lambda s: s["window"]["width"] > 0)
        wait_label(c, "Pin a folder\u2026")
        c.click(label="Pin a folder\u2026")
        wait_label(c, "Show 92 more", timeout=30)
        shown = [l for l in labels(c) if l and l.startswith("scan") and l.endswith(".pdf")]
        check(shown == newest, f"rows {shown} are not find's {newest}")
        check("x.pdf" not in labels(c) and "zero.pdf" not in labels(c), "a FIFO or device link is listed")
        scroll_down(c, "Show 92 more")
        c.click(label="Show 92 more")
        wait_label(c, "Show less")
        shown = [l for l in labels(c) if l and l.startswith("scan") and l.endswith(".pdf")]
        check(len(shown) == 100, f"{len(shown)} rows after expanding")
        wait_label(c, "The newest 100 of 150 PDFs")
        quit_and_wait(c, proc)
        check(stored(root)["pinned_folders"] == [folder], "the pinned folder was not stored")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    print("home folders: passed")


def start_with_env(program, root, extra, paths=()):
    saved = {k: os.environ.get(k) for k in extra}
    os.environ.update(extra)
    try:
        return start(program, root, paths)
    finally:
        for k, v in saved.items():
            if v is None:
                os.environ.pop(k, None)
            else:
                os.environ[k] = v


def stub(bin_dir, name, record, status):
    path = os.path.join(bin_dir, name)
    with open(path, "w") as f:
        f.write(f"#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '{record}.part'\n"
                f"mv '{record}.part' '{record}'\nexit {status}\n")
    os.chmod(path, 0o755)


def case_reveal(program, root):
    docs = os.path.join(root, "my docs")
    os.makedirs(docs)
    doc = os.path.join(docs, "report (1).pdf")
    tiny_pdf(doc)
    bin_dir = os.path.join(root, "bin")
    os.makedirs(bin_dir)
    for dbus_status in (0, 1):
        for name in ("dbus.args", "xdg.args", "control.json"):
            if os.path.exists(os.path.join(root, name)):
                os.remove(os.path.join(root, name))
        stub(bin_dir, "dbus-send", os.path.join(root, "dbus.args"), dbus_status)
        stub(bin_dir, "xdg-open", os.path.join(root, "xdg.args"), 0)
        proc, details, _ = start_with_env(program, root, {"PATH": bin_dir + ":" + os.environ["PATH"]}, [doc])
        try:
            c = Client(details["port"], details["token"], details["pid"])
            c.wait_until(lambda s: len(s["documents"]) == 1, timeout=30)
            # The tab's context menu, right-clicked on the first tab with the real pointer; its
            # "Reveal in File Manager" entry is clicked where the menu placed it.
            _, _, wx, wy, _, _ = wait_windows(1)[0]
            tab = c.placed(lambda: next((w for w in c.request("ui.inspect")["widgets"]
                                         if w.get("label") == os.path.basename(doc) and w.get("rect")), None))
            ppp = c.state()["window"]["pixels_per_point"]
            x, y = (tab["rect"][0] + tab["rect"][2]) / 2, (tab["rect"][1] + tab["rect"][3]) / 2
            subprocess.run(["xdotool", "mousemove", str(wx + round(x * ppp)), str(wy + round(y * ppp)), "click", "3"],
                           check=True)
            entry = c.placed(lambda: next((w for w in c.request("ui.inspect")["widgets"]
                                           if w.get("label") == "Reveal in File Manager" and w.get("rect")), None))
            ex, ey = (entry["rect"][0] + entry["rect"][2]) / 2, (entry["rect"][1] + entry["rect"][3]) / 2
            subprocess.run(["xdotool", "mousemove", str(wx + round(ex * ppp)), str(wy + round(ey * ppp)), "click", "1"],
                           check=True)
            # The stub writes its record under another name and renames it: a record seen is whole.
            record = os.path.join(root, "dbus.args")
            end = time.monotonic() + 30
            while not os.path.exists(record):
                check(time.monotonic() < end, "dbus-send was not run")
                time.sleep(0.1)
            args = open(record).read().splitlines()
            uri = "array:string:file://" + doc.replace(" ", "%20").replace("(", "%28").replace(")", "%29")
            check(args[-2:] == [uri, "string:"], f"dbus-send arguments {args}")
            check(args[:4] == ["--session", "--print-reply", "--reply-timeout=2000",
                               "--dest=org.freedesktop.FileManager1"], f"dbus-send arguments {args}")
            xdg = os.path.join(root, "xdg.args")
            if dbus_status == 0:
                time.sleep(0.5)
                check(not os.path.exists(xdg), "xdg-open ran though dbus-send answered")
            else:
                end = time.monotonic() + 30
                while not os.path.exists(xdg):
                    check(time.monotonic() < end, "xdg-open was not run after dbus-send failed")
                    time.sleep(0.1)
                check(open(xdg).read().splitlines() == [docs], f"xdg-open arguments {open(xdg).read()!r}")
            quit_and_wait(c, proc)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
    print("home reveal: passed")


def main():
    case, program = sys.argv[1], sys.argv[2]
    root = tempfile.mkdtemp(prefix=f"zt_home_{case}_")
    try:
        {"recent": case_recent, "folders": case_folders, "reveal": case_reveal}[case](program, root)
    except Failure as failure:
        print(f"FAILED: {failure}")
        sys.exit(1)
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
