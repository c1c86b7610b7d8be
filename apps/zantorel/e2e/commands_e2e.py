#!/usr/bin/python3
"""End-to-end check of the command runner in a real window, under a private Xvfb.

    commands_e2e.py PROGRAM [SCREENSHOT_OUT]

Keyboard shortcuts sent over the control channel reach the runner: Ctrl+K opens and
closes the command palette, Ctrl+S without a document is refused with its toast, and
the toast is drawn.
"""
import base64
import shutil
import sys
import tempfile

from control_e2e import Client, Failure, check, poll, start


def main():
    program, *rest = sys.argv[1:]
    shot_out = rest[0] if rest else None
    root = tempfile.mkdtemp(prefix="zt_commands_")
    proc, details, _ = start(program, root)
    try:
        c = Client(details["port"], details["token"])
        state = c.wait_until(lambda s: s["window"]["width"] > 0)
        check(not state["palette_open"], f"unexpected state: {state}")

        c.key("K", ["ctrl"])
        c.wait_until(lambda s: s["palette_open"])
        c.key("K", ["ctrl"])
        c.wait_until(lambda s: not s["palette_open"])

        c.key("S", ["ctrl"])
        c.wait_until(lambda s: s["notice"] == "Open a document first")

        # The toast is drawn near the bottom of the window: its row holds pixels of
        # another colour than the window's background at the top left. The toast is measured
        # hidden in its first frame and placed in the next, so screenshots are taken until it
        # shows (it stays for 3.5 s).
        last = {}

        def toast_row():
            shot, (w, h, rows) = c.screenshot()
            last["shot"] = shot
            background = rows[h // 2][w * 2:w * 2 + 4]
            near_bottom = rows[h - round(40 * shot["pixels_per_point"])]
            return sum(1 for x in range(w // 4, 3 * w // 4) if near_bottom[4 * x:4 * x + 4] != background)

        try:
            poll(toast_row, lambda differing: differing > 20, "pixels of a toast near the bottom of the window",
                 timeout=10, pause=0.1)
        finally:
            if shot_out and last:
                with open(shot_out, "wb") as f:
                    f.write(base64.b64decode(last["shot"]["png_base64"]))

        # Quitting with nothing unsaved ends the program at once and cleanly.
        quit_reply = c.request("ui.quit")
        check(quit_reply["quitting"] and not quit_reply["needs_confirmation"], f"quit: {quit_reply}")
        check(proc.wait(timeout=180) == 0, "the program did not end cleanly")
    finally:
        stop_program(proc)
        shutil.rmtree(root, ignore_errors=True)
    print("commands: passed")


def stop_program(proc):
    """Ends the program if it is still running after a failed check."""
    if proc.poll() is not None:
        return
    proc.kill()
    proc.wait()


if __name__ == "__main__":
    outcome = 0
    try:
        main()
    except Failure as failure:
        print(f"FAILED: {failure}")
        outcome = 1
    sys.exit(outcome)
