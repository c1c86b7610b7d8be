#!/usr/bin/python3
"""The widget gallery in a real window under xvfb-run: every page is drawn light and
dark and saved; the pictures are checked from outside with ImageMagick.

    gallery_e2e.py PROGRAM
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile


def fail(message):
    print("FAILED: " + message)
    sys.exit(1)


def pixel(png, x, y):
    out = subprocess.run(["convert", png, "-crop", "1x1+%d+%d" % (x, y), "-depth", "8", "txt:-"],
                         capture_output=True, text=True, check=True).stdout
    match = re.search(r"#([0-9A-Fa-f]{6})", out)
    if not match:
        fail("no pixel read from %s at %d,%d" % (png, x, y))
    value = match.group(1)
    return tuple(int(value[i:i + 2], 16) for i in (0, 2, 4))


def size(png):
    out = subprocess.run(["identify", "-format", "%w %h", png], capture_output=True, text=True, check=True).stdout
    return tuple(int(v) for v in out.split())


def colours(png):
    """How many distinct colours the picture has."""
    out = subprocess.run(["identify", "-format", "%k", png], capture_output=True, text=True, check=True).stdout
    return int(out)


def main():
    program = sys.argv[1]
    root = tempfile.mkdtemp(prefix="zt-gallery-")
    try:
        run = subprocess.run([program, "--out", root], capture_output=True, text=True, timeout=300)
        if run.returncode != 0:
            fail("ztgallery exited with %d: %s" % (run.returncode, run.stderr[-2000:]))
        with open(os.path.join(root, "probes.json")) as f:
            probes = json.load(f)
        pages = ["widgets", "icons", "notices", "password", "link", "save", "local-file", "stacked", "canvas",
                 "recognize-text"]
        for page in pages:
            for theme in ("light", "dark"):
                name = "%s-%s" % (page, theme)
                png = os.path.join(root, name + ".png")
                if not os.path.exists(png):
                    fail("no picture " + name)
                if size(png) != (1440, 920):
                    fail("%s is %s, not 1440x920" % (name, size(png)))
                if colours(png) < 50:
                    fail("%s looks empty (%d colours)" % (name, colours(png)))
                for probe in probes.get(name, []):
                    got = pixel(png, int(probe["x"]), int(probe["y"]))
                    want = tuple(probe["rgb"])
                    if any(abs(a - b) > 2 for a, b in zip(got, want)):
                        fail("%s: %s is %s, not %s" % (name, probe["name"], got, want))
                print("%s: %d probes" % (name, len(probes.get(name, []))))

        # The fills the appearances are known by.
        def probed(name, probe_name):
            return [p for p in probes[name] if p["name"] == probe_name]
        expected = {
            ("widgets-light", "primary-button"): (0x1B, 0x63, 0xE0),
            ("widgets-dark", "primary-button"): (0x4B, 0x8B, 0xF5),
            ("password-light", "password-card"): (0xFF, 0xFF, 0xFF),
            ("password-dark", "password-card"): (0x2E, 0x2E, 0x33),
            ("link-light", "link_prompt-card"): (0xFF, 0xFF, 0xFF),
            ("link-dark", "link_prompt-card"): (0x2E, 0x2E, 0x33),
            ("stacked-dark", "unlockdialog-card"): (0x2E, 0x2E, 0x33),
        }
        for (name, probe_name), rgb in expected.items():
            found = probed(name, probe_name)
            if not found:
                fail("%s has no probe %s" % (name, probe_name))
            got = pixel(os.path.join(root, name + ".png"), int(found[0]["x"]), int(found[0]["y"]))
            if any(abs(a - b) > 2 for a, b in zip(got, rgb)):
                fail("%s: %s is %s, not %s" % (name, probe_name, got, rgb))
        # The canvas behind everything.
        if pixel(os.path.join(root, "icons-light.png"), 5, 910) != (0xF1, 0xF1, 0xF3):
            fail("the light canvas is not #F1F1F3")
        if pixel(os.path.join(root, "icons-dark.png"), 5, 910) != (0x19, 0x19, 0x1C):
            fail("the dark canvas is not #19191C")
        keep = os.environ.get("ZT_GALLERY_KEEP")
        if keep:
            os.makedirs(keep, exist_ok=True)
            for f in os.listdir(root):
                shutil.copy(os.path.join(root, f), keep)
        print("gallery: all pictures checked")
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
