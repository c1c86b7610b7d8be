#!/usr/bin/python3
"""Memory of a search in the window against mupdf-gl's after opening, under Xvfb.

    find_bench.py PROGRAM PDF WORD

Ours opens PDF with the start option `--find WORD`, which searches every page; the
search has ended when the program has used no processor time for 3 s. Its peak
resident memory (VmHWM) then covers the whole search. mupdf-gl opens the same file and
its resident memory is read 3 s after its first drawn frame.
"""
import os
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no cache folder beside the shared helpers
from shell_bench import Launch, cpu_seconds, environment

QUIET_SECONDS = 3
LONGEST_SEARCH = 600


def status_mib(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1]) / 1024
    return 0.0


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


def main():
    program, pdf, word = sys.argv[1:4]
    with tempfile.TemporaryDirectory(prefix="zt_find_bench_") as root:
        ours = Launch([program, pdf, "--find", word], environment(root))
        try:
            ours.wait_mapped()
            ours.wait_drawn()
            seconds = wait_quiet(ours.proc.pid)
            peak = status_mib(ours.proc.pid, "VmHWM")
            settled = status_mib(ours.proc.pid, "VmRSS")
        finally:
            ours.stop()
        peer = Launch(["mupdf-gl", pdf], environment(root))
        try:
            peer.wait_mapped()
            peer.wait_drawn()
            time.sleep(QUIET_SECONDS)
            peer_rss = status_mib(peer.proc.pid, "VmRSS")
        finally:
            peer.stop()
    print(f"find: \"{word}\" over {os.path.basename(pdf)} in the window: ended after {seconds:.1f} s, "
          f"peak RSS {peak:.0f} MiB ({settled:.0f} MiB after it); mupdf-gl after opening {peer_rss:.0f} MiB")
    print(f"find: peak RSS during the search / mupdf-gl after opening = {peak / peer_rss if peer_rss else 0:.2f} "
          f"(aim <= 2)")


if __name__ == "__main__":
    main()
