#!/usr/bin/python3
"""Frames of the real window while it signs, under Xvfb.

    sign_frames_bench.py PROGRAM LARGE_PDF SIGNED_PDF

PROGRAM runs with fresh XDG folders, the scripted file dialog and ZANTOREL_FRAME_STATS
(one JSON line a frame: the interface thread's CPU time up to the swap, the frame's wall
time), driven over the control channel. Three rounds, the pointer kept moving through each
so that frames keep coming:
- a new self-signed digital ID with a 4096-bit RSA key, from "Save" on the Configure page
  of "Certify (invisible signature)" on LARGE_PDF until the Choose page lists it;
- the invisible certification of LARGE_PDF (about 100 MB) with it, from "Sign" until the
  toast "Signed and saved to ..." (the signed copy is checked with pdfsig afterwards);
- "Validate all" of the Signatures panel on SIGNED_PDF, from the click until the job's
  progress is gone.
Printed: frame count, interface thread CPU p50, p99 and longest of each round against the
aim of a p99 under 16.7 ms, the longest wall time, and the machine's load average.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no cache folder beside the shared helpers
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "apps", "zantorel", "e2e"))
import control_e2e  # noqa: E402
from measured import run_bench  # noqa: E402
from dialogs_e2e import choose, labels  # noqa: E402
from ocr_frames_bench import figures  # noqa: E402
from pageview_bench import frames  # noqa: E402
from sign_e2e import text_inputs, type_into  # noqa: E402
from window_bench import end_program  # noqa: E402

AIM_MS = 16.7
PASSWORD = "bench-secret"


def line(name, f):
    return (f"sign frames: {name}: {f['frames']} frames, interface thread CPU p50 {f['p50']:.2f} ms, "
            f"p99 {f['p99']:.2f} ms (aim < {AIM_MS} ms), longest {f['longest']:.2f} ms; "
            f"longest wall {f['wall_longest']:.1f} ms")


def wait_enabled(c, label):
    """Until a frame has drawn the button LABEL enabled: a button may be enabled only once a frame
    has drawn the typed password (which is not in the tree), and a click before that is lost."""
    def shown(_):
        found = c.request("ui.inspect", {"limit": 2000, "query": label})["widgets"]
        return any(w.get("label") == label and w["clickable"] and w["enabled"] for w in found)
    c.wait_until(shown, timeout=30)


def round_until(c, stats, start_round, done, what):
    """Runs `start_round` and keeps the pointer moving until `done`; the frames meanwhile."""
    width, height = (int(v) for v in (c.state()["window"]["width"], c.state()["window"]["height"]))
    start = time.monotonic_ns()
    start_round()
    moves = 0
    while not done():
        control_e2e.check(time.monotonic_ns() - start < 600e9, f"{what} did not end within 600 s")
        c.request("ui.move", {"x": width // 3 + (moves % 40) * 8, "y": height - 40})
        moves += 1
        time.sleep(0.01)
    end = time.monotonic_ns()
    seen = [f for f in frames(stats) if start <= f["swap_monotonic_ns"] <= end]
    control_e2e.check(seen, f"no frame was drawn during {what}")
    return seen, (end - start) / 1e9


def new_id_round(c, stats):
    c.request("ui.command", {"id": "sign.certify_invisible"})
    c.wait_until(lambda s: s["dialog"] == "Sign" and "Configure a Digital ID for Signing" in labels(c), timeout=30)
    fields = text_inputs(c)
    control_e2e.check(len(fields) == 7, f"the new-ID form's fields: {len(fields)}")
    type_into(c, fields[0], "Bench Signer")
    type_into(c, fields[5], PASSWORD)
    type_into(c, fields[6], PASSWORD)
    choose(c, "key-alg", "4096-bit RSA")
    wait_enabled(c, "Save")
    return round_until(c, stats, lambda: c.click(label="Save"),
                       lambda: "Choose the digital ID that you want to use for signing:" in labels(c),
                       "making an RSA 4096 ID")


def sign_round(c, stats):
    c.press("Continue")
    c.wait_until(lambda s: 'Certify as "Bench Signer"' in labels(c), timeout=30)
    type_into(c, text_inputs(c)[-1], PASSWORD)
    wait_enabled(c, "Sign")
    return round_until(c, stats, lambda: c.click(label="Sign"),
                       lambda: (c.state()["notice"] or "").startswith("Signed and saved to"), "signing")


def validate_round(c, stats, signed):
    c.request("ui.open", {"path": signed})
    name = os.path.basename(signed)
    c.wait_until(lambda s: any(d["name"] == name and d["active"] for d in s["documents"]), timeout=120)
    if c.state()["right_panel"] != "Signatures":  # signing opened it; the rail's button otherwise
        c.click(label="Signatures")
    c.wait_until(lambda s: "Validate all" in labels(c), timeout=60)
    c.wait_until(lambda s: s["progress"] is None, timeout=120)  # the check at opening
    wait_enabled(c, "Validate all")
    seen_progress = []

    def done():
        progress = c.state()["progress"]
        if progress is not None:
            seen_progress.append(progress)
        # The job shows its progress after a short delay; a quick one may end before.
        return progress is None and (seen_progress or time.monotonic() - started[0] > 3)
    started = [0.0]

    def click():
        started[0] = time.monotonic()
        c.click(label="Validate all")
    return round_until(c, stats, click, done, "Validate all")


def main():
    program, large, signed = (os.path.abspath(p) for p in sys.argv[1:4])
    root = tempfile.mkdtemp(prefix="zt_sign_frames_")
    proc = c = None
    try:
        out = os.path.join(root, "large_signed.pdf")
        script = os.path.join(root, "dialogs.jsonl")
        with open(script, "w") as f:
            f.write(json.dumps({"paths": [out]}) + "\n")
        os.environ["ZANTOREL_FILE_DIALOG"] = "script:" + script
        stats = os.path.join(root, "frames.jsonl")
        os.environ["ZANTOREL_FRAME_STATS"] = stats
        os.chdir(root)
        proc, details, _ = control_e2e.start(program, root, [large])
        c = control_e2e.Client(details["port"], details["token"])
        c.wait_until(lambda s: len(s["documents"]) == 1 and s["active"] and s["active"]["pages_on_screen"],
                     timeout=120)
        seen, seconds = new_id_round(c, stats)
        print(line(f"making an RSA 4096 digital ID ({seconds:.1f} s)", figures(seen)))
        seen, seconds = sign_round(c, stats)
        size = os.path.getsize(large) / 1e6
        print(line(f"signing {size:.0f} MB ({seconds:.1f} s)", figures(seen)))
        checked = subprocess.run(["pdfsig", out], capture_output=True, text=True).stdout
        control_e2e.check("Signature is Valid" in checked, f"pdfsig of the signed copy: {checked[-400:]}")
        seen, seconds = validate_round(c, stats, signed)
        print(line(f"Validate all, {os.path.getsize(signed) / 1e6:.0f} MB, 5 signatures ({seconds:.1f} s)",
                   figures(seen)))
        print(f"sign frames: load average {os.getloadavg()[0]:.1f}")
    finally:
        if proc is not None:
            end_program(proc, c)
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    run_bench(main)
