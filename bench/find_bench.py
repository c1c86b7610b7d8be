#!/usr/bin/python3
"""Memory of a search in the window against mupdf-gl's after opening, under Xvfb.

    find_bench.py PROGRAM PDF WORD

Two searches of every page, each in a fresh start of ours:
- opened and searched at once: PDF opened with the start option `--find WORD`; the peak
  resident memory (VmHWM) covers the open and the search;
- searched in the open document: PDF opened, left until it is still, the peak reset
  (/proc/PID/clear_refs), then the find bar opened and WORD typed over the control
  channel, as a user searches a document they have open; the peak covers the search.
A search has ended when the program has used no processor time for 3 s. mupdf-gl opens
the same file and its resident memory is read 3 s after its first drawn frame.
"""
import os
import re
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no cache folder beside the shared helpers
from measured import NotMeasured, run_bench  # noqa: E402
from shell_bench import Launch, cpu_seconds, environment

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "apps", "zantorel", "e2e"))
import control_e2e  # noqa: E402

QUIET_SECONDS = 3
LONGEST_SEARCH = 600


def status_mib(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1]) / 1024
    # An ended process (a zombie) has no memory lines: not a memory of 0.
    raise NotMeasured(f"process {pid} has no {key} to read: it has ended")


def wait_quiet(pid):
    """Seconds until the process has used no processor time for QUIET_SECONDS."""
    start = time.time()
    used, still_since = cpu_seconds(pid), time.time()
    while time.time() - start < LONGEST_SEARCH:
        time.sleep(0.25)
        now = cpu_seconds(pid)
        if now > used + 0.02:
            used, still_since = now, time.time()
        elif time.time() - still_since >= QUIET_SECONDS:
            return still_since - start
    raise RuntimeError("the search did not end")


def find_counter_shown(client):
    """Whether the find bar shows its hit counter ("N of M"), as it does once a search ran."""
    labels = [w.get("label") or "" for w in client.request("ui.inspect", {"limit": 800})["widgets"]]
    return any(re.fullmatch(r"\d+ of \d+\+?", t) for t in labels)


def opened_and_searched(program, pdf, word, root):
    ours = Launch([program, pdf, "--find", word], environment(root))
    try:
        ours.wait_mapped()
        ours.wait_drawn()
        seconds = wait_quiet(ours.proc.pid)
        return seconds, status_mib(ours.proc.pid, "VmHWM"), status_mib(ours.proc.pid, "VmRSS")
    finally:
        ours.stop()


def searched_when_open(program, pdf, word, root):
    proc, details, _ = control_e2e.start(program, os.path.join(root, "control"), [pdf])
    try:
        client = control_e2e.Client(details["port"], details["token"])
        client.wait_until(lambda s: s["active"] is not None and s["active"]["pages_on_screen"], timeout=60)
        wait_quiet(proc.pid)
        opened = status_mib(proc.pid, "VmRSS")
        with open(f"/proc/{proc.pid}/clear_refs", "w") as f:
            f.write("5")  # the peak starts again from what is resident now
        client.request("ui.command", {"id": "edit.find"})
        client.wait_until(lambda s: s["active"]["find_open"], timeout=20)
        # Text typed in the frame the bar opens can arrive before its field has the
        # keyboard: then no search runs and no counter is shown, and it is typed again.
        for _ in range(3):
            client.request("ui.type", {"text": word})
            seconds = wait_quiet(proc.pid)
            if find_counter_shown(client):
                break
        else:
            raise RuntimeError("the find bar never searched")
        peak, settled = status_mib(proc.pid, "VmHWM"), status_mib(proc.pid, "VmRSS")
        client.request("ui.quit")
        proc.wait(timeout=60)
        return seconds, opened, peak, settled
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def main():
    program, pdf, word = sys.argv[1:4]
    name = os.path.basename(pdf)
    with tempfile.TemporaryDirectory(prefix="zt_find_bench_") as root:
        at_once = opened_and_searched(program, pdf, word, root)
        when_open = searched_when_open(program, pdf, word, root)
        peer = Launch(["mupdf-gl", pdf], environment(root))
        try:
            peer.wait_mapped()
            peer.wait_drawn()
            time.sleep(QUIET_SECONDS)
            peer_rss = status_mib(peer.proc.pid, "VmRSS")
        finally:
            peer.stop()
    seconds, peak, settled = at_once
    print(f"find: \"{word}\" over {name} opened and searched at once: ended after {seconds:.1f} s, "
          f"peak RSS {peak:.0f} MiB ({settled:.0f} MiB after it); mupdf-gl after opening {peer_rss:.0f} MiB")
    seconds, opened, peak_open, settled = when_open
    print(f"find: \"{word}\" over {name} searched in the open document ({opened:.0f} MiB before it): ended after "
          f"{seconds:.1f} s, peak RSS {peak_open:.0f} MiB ({settled:.0f} MiB after it)")
    ratio = (lambda v: v / peer_rss)
    print(f"find: peak RSS during the search in the open document / mupdf-gl after opening = {ratio(peak_open):.2f} "
          f"(aim <= 2); opened and searched at once = {ratio(peak):.2f}")


if __name__ == "__main__":
    run_bench(main)
